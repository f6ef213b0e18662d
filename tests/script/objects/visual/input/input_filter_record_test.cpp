// The InputFilter's save record: its fields in their order, what saving leaves alone, and records
// that are cut short or damaged, which change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/core/little_endian.h"
#include "foundation/file/memory_file.h"
#include "script/objects/visual/input/qs_input_filter.h"
#include "script/runtime/vm/qs_context.h"

namespace {

// Saves a filter to memory, takes the bytes apart by offset, and loads them back whole or damaged.
// The fixture fills a filter with two assignments, a limit of 3 and one queued event, saves it,
// and measures the leading reference so that the tests can find the fields after it. Configuration
// turns a filter's table into a comparable string by saving a copy. A load has to restore table
// and limit, or fail and leave the target as it was.
VInputEvent Event(std::int32_t device, std::int32_t number, std::int32_t key, const char16_t* command = u"") {
    VInputEvent event;
    event.device = device;
    event.deviceNumber = number;
    event.keyCode = key;
    event.command.AssignText(command);
    return event;
}

// Copies the whole buffer from its start, wherever the file position is.
std::vector<std::uint8_t> Bytes(VMemoryFile* file) {
    const std::uint8_t* data = file->GetBuffer();
    return std::vector<std::uint8_t>(data, data + file->GetLength());
}

void Fill(VMemoryFile* file, const std::vector<std::uint8_t>& bytes) {
    file->Create(0);
    file->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // Writing leaves the position at the end, and Load reads from the current position.
    file->Seek(0, kSeekBegin);
}

// The table as the text of its configuration, to compare two filters.
std::string Configuration(VInputFilter& filter) {
    // The source is taken as the base type, so its configuration is copied into a script filter,
    // which has the Save used here. The result is that copy's whole record, with its reference,
    // mode and limit around the text.
    VQSInputFilter copy;
    copy.CopyConfiguration(filter);
    VMemoryFile record;
    record.Create(0);
    VQSContext context;
    copy.Save(&record, &context);
    return std::string(reinterpret_cast<const char*>(record.GetBuffer()), record.GetLength());
}

class InputFilterRecord : public ::testing::Test {
protected:
    void SetUp() override {
        filter.AddFilter(Event(kInputDeviceKeyboard, 0, 'Z'), Event(kInputDeviceCommand, 0, 0, u"決定"));
        filter.AddFilter(Event(kInputDeviceJoystick, 1, kInputJoyButton0 + 2),
                         Event(kInputDeviceKeyboard, 0, 13));
        filter.FlushInputQueue(3);
        // One event is left waiting so that the tests can tell whether saving or loading touches
        // the queue.
        filter.AddInputEvent(Event(kInputDeviceKeyboard, 0, 7));
        record.Create(0);
        ASSERT_EQ(filter.Save(&record, &context), nullptr);
        // The record of a Window reference that holds nothing comes first.
        VQSReference empty;
        // Saving an empty reference by itself gives its length, so the offsets don't depend on how
        // a reference is stored.
        VMemoryFile reference;
        reference.Create(0);
        ASSERT_EQ(empty.Save(&reference, &context), nullptr);
        referenceBytes = reference.GetLength();
    }

    VQSContext context;
    VQSInputFilter filter;
    VMemoryFile record;
    std::uint32_t referenceBytes = 0;
};

// After the reference come the mode, the text length, the text and the limit. The three numbers
// take 4 bytes each, hence the 12: a text of 100 bytes makes 112 bytes, with the limit at offset
// 108.
TEST_F(InputFilterRecord, HoldsModeConfigurationTextAndLimitAndLeavesTheQueueAlone) {
    const std::vector<std::uint8_t> bytes = Bytes(&record);
    ASSERT_GE(bytes.size(), referenceBytes + 12);
    const std::uint8_t* fields = bytes.data() + referenceBytes;
    EXPECT_EQ(ReadLittleEndian32(fields), 0u);  // attach mode: closed
    const std::uint32_t length = ReadLittleEndian32(fields + 4);
    ASSERT_EQ(bytes.size(), referenceBytes + 12 + length);
    const std::string text(reinterpret_cast<const char*>(fields + 8), length);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(text.rfind("<filter", 0), 0u) << text;
    EXPECT_NE(text.find("決定"), std::string::npos) << "the command, in Shift-JIS";
    EXPECT_EQ(ReadLittleEndian32(fields + 8 + length), 3u);

    // Saving emptied nothing and kept the limit.
    EXPECT_EQ(filter.GetQueueLimit(), 3);
    VInputEvent queued;
    EXPECT_EQ(filter.GetInputEvent(&queued, 0, false), 0);
    EXPECT_EQ(queued.keyCode, 7);
}

TEST_F(InputFilterRecord, LoadsTheTableAndLimitWithAnEmptyQueue) {
    VQSInputFilter loaded;
    // Queued before the load, so the timeout below shows that loading empties the queue.
    loaded.AddInputEvent(Event(kInputDeviceKeyboard, 0, 1));
    // Saving left the position at the end of the record.
    record.Seek(0, kSeekBegin);
    ASSERT_EQ(loaded.Load(&record, &context), nullptr);
    EXPECT_EQ(Configuration(loaded), Configuration(filter));
    EXPECT_EQ(loaded.GetQueueLimit(), 3);
    VInputEvent queued;
    EXPECT_EQ(loaded.GetInputEvent(&queued, 0, false), kInputFilterTimeout);
    VInputEvent output;
    ASSERT_TRUE(loaded.GetFilter(Event(kInputDeviceKeyboard, 0, 'Z'), &output));
    EXPECT_EQ(std::u16string(output.command.GetText()), u"決定");
}

TEST_F(InputFilterRecord, ADamagedRecordIsRefusedAndChangesNothing) {
    const std::vector<std::uint8_t> bytes = Bytes(&record);
    // The length stands behind the 4 bytes of the mode.
    const std::size_t lengthAt = referenceBytes + 4;
    const std::uint32_t length = ReadLittleEndian32(bytes.data() + lengthAt);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Each cut falls inside a different field: 2 bytes into the mode, 2 into the length, halfway
    // through the text, and 2 into the limit, which starts at 8 + length.
    for (std::size_t cut : {referenceBytes + 2, referenceBytes + 6, referenceBytes + 8 + length / 2,
                            referenceBytes + 10 + length}) {
        cases.push_back({"cut short", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + cut)});
    }
    std::vector<std::uint8_t> longer = bytes;
    // Still positive as a signed number but far beyond the bytes that follow; adding a small
    // offset to it could overflow 32 bits.
    WriteLittleEndian32(longer.data() + lengthAt, 0x7FFFFFF0u);
    cases.push_back({"a length beyond the record", longer});
    std::vector<std::uint8_t> negative = bytes;
    // Read as a signed number this is -1.
    WriteLittleEndian32(negative.data() + lengthAt, 0xFFFFFFFFu);
    cases.push_back({"a negative length", negative});
    // Keeps the reference and the mode and adds an 8-byte text with a matching length, so only the
    // content of the text can be the reason for the refusal.
    std::vector<std::uint8_t> other(bytes.begin(), bytes.begin() + lengthAt);
    const std::string text = "<other/>";
    std::uint8_t word[4];
    WriteLittleEndian32(word, static_cast<std::uint32_t>(text.size()));
    other.insert(other.end(), word, word + 4);
    other.insert(other.end(), text.begin(), text.end());
    // A limit of 9 differs from the target's 5, so a limit taken over before the text is judged
    // would show.
    WriteLittleEndian32(word, 9);
    other.insert(other.end(), word, word + 4);
    cases.push_back({"text without a configuration", other});

    for (const Case& c : cases) {
        VQSInputFilter loaded;
        // Gives the target an assignment and a limit that the damaged records don't hold, so a
        // partial load can't go unnoticed.
        loaded.AddFilter(Event(kInputDeviceMouse, 0, kInputMouseLeft),
                         Event(kInputDeviceCommand, 0, 0, u"keep"));
        loaded.FlushInputQueue(5);
        // Taken before the load, as the state that a refused record must leave in place.
        const std::string before = Configuration(loaded);
        VMemoryFile damaged;
        Fill(&damaged, c.bytes);
        EXPECT_NE(loaded.Load(&damaged, &context), nullptr) << c.what;
        EXPECT_EQ(Configuration(loaded), before) << c.what;
        EXPECT_EQ(loaded.GetQueueLimit(), 5) << c.what;
        EXPECT_EQ(loaded.GetAttachMode(), VQSInputFilter::kClosed) << c.what;
    }
}

}  // namespace
