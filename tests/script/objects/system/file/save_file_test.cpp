// Save files of one value: the byte layout of the container and its heading record, the value and
// heading read back from the same position, a thumbnail in front of the container, files that hold
// no save data, and payloads that are cut short, claim absurd sizes or are damaged at random.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/core/little_endian.h"
#include "script/objects/system/file/save_file_layout.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/vm/qs_context.h"
#include "tests/script/objects/system/file/file_test_support.h"
#include "tests/support/temp_directory.h"

using file_test::AllBytes;
using file_test::OpenWithBytes;

namespace {

constexpr const char* kExpandFailed = "ファイルの展開に失敗しました。";

// An Array of an Integer and a String, with a String heading, saved into a memory file.
std::string SavedArray(VQSContext* context, bool withHeading) {
    VQSArray value;
    value.GetElements().Add(new VQSInteger(1234));
    auto* text = new VQSString;
    text->GetText().AssignText(u"セーブデータ");
    value.GetElements().Add(text);
    VQSString heading;
    heading.GetText().AssignText(u"Chapter 3");
    VQSFile file;
    file.OpenMemoryFile(0);
    // A null heading stands for a save without one; the container still gets a heading record.
    EXPECT_EQ(file.WriteSavedObject(&value, withHeading ? &heading : nullptr, context), nullptr);
    return AllBytes(&file);
}

std::u16string StringOf(VQSObject* value) {
    return std::u16string(static_cast<VQSString*>(value)->GetText().GetText());
}

TEST(SaveFileLayout, ContainerHeaderAndHeadingRecord) {
    VQSContext context;
    const std::string bytes = SavedArray(&context, false);
    // The sum is the container header, one record head and the single payload byte of an empty
    // heading; the object record must follow them.
    ASSERT_GT(bytes.size(), 64u + 16u + 1u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("Vosku\x1A\0\0", 8));
    const auto* raw = reinterpret_cast<const std::uint8_t*>(bytes.data());
    EXPECT_EQ(ReadLittleEndian32(raw + 8), 0xFFFFFFFFu);
    EXPECT_EQ(ReadLittleEndian32(raw + 12), 0u);
    EXPECT_EQ(bytes.substr(16, 20), std::string("dravel context file\0", 20));
    // Records start at byte 64. Each has an eight-byte name padded with spaces, an eight-byte
    // payload length and the payload, so the heading's one byte is at 80 and the next record
    // begins at 81.
    EXPECT_EQ(bytes.substr(64, 8), "title   ");
    EXPECT_EQ(ReadLittleEndian64(raw + 72), 1u);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[80]), 0xFF);  // no heading
    EXPECT_EQ(bytes.substr(81, 8), "object  ");
}

TEST(SaveFileRoundTrip, HeadingThenValueFromTheSamePosition) {
    VQSContext context;
    VQSFile file;
    // The prefix puts the container at byte 6, so a reader that assumed it began at byte 0 would
    // fail.
    OpenWithBytes(&file, "prefix" + SavedArray(&context, true));
    file.Seek64(6, kSeekBegin);
    VQSObject* heading = nullptr;
    ASSERT_EQ(file.ReadContextTitle(&heading, &context), nullptr);
    // A loaded value belongs to the caller; it is put under an owner before the ASSERT below can
    // leave the test.
    const std::unique_ptr<VQSObject> headingOwner(heading);
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(StringOf(heading), u"Chapter 3");
    // The reader returns to where it began, so the value can be read next without a seek.
    EXPECT_EQ(file.GetPosition64(), 6);

    VQSObject* value = nullptr;
    ASSERT_EQ(file.ReadSavedObject(&value, &context), nullptr);
    const std::unique_ptr<VQSObject> valueOwner(value);
    EXPECT_EQ(file.GetPosition64(), 6);
    auto* array = VQSArrayCast(value);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->GetElements().GetCount(), 2);
    EXPECT_EQ(static_cast<VQSInteger*>(array->GetElements().GetAt(0))->GetValue(), 1234);
    EXPECT_EQ(StringOf(array->GetElements().GetAt(1)), u"セーブデータ");
}

TEST(SaveFileRoundTrip, NoHeadingLoadsNoValue) {
    VQSContext context;
    VQSFile file;
    OpenWithBytes(&file, SavedArray(&context, false));
    // Borrowed from the context only to be overwritten, so it must not be deleted here. The reader
    // has to store null itself when the heading record is empty, and that is no error.
    VQSObject* heading = &context.GetArgumentArray();  // any non-null value
    EXPECT_EQ(file.ReadContextTitle(&heading, &context), nullptr);
    EXPECT_EQ(heading, nullptr);
}

TEST(SaveFileRoundTrip, TheContainerIsFoundAfterAThumbnail) {
    VQSContext context;
    VQSFile file;
    file.OpenMemoryFile(0);
    // Two rows of two pixels at four bytes each; the second row starts with 9.
    const std::vector<std::uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // The bitmap is written at the current position and leaves it behind the last pixel, so the
    // container that follows starts at 54 + 16 = 70.
    ASSERT_TRUE(WriteThumbnailBitmap(file.GetCurrentFile(), 2, 2, pixels.data()));
    VQSInteger value(77);
    ASSERT_EQ(file.WriteSavedObject(&value, nullptr, &context), nullptr);
    const std::string bytes = AllBytes(&file);
    const auto* raw = reinterpret_cast<const std::uint8_t*>(bytes.data());
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    // These are the fields of a standard BMP header: file size, offset of the pixels, height, bits
    // per pixel and image size. A positive height means that the rows are stored from the bottom
    // up.
    EXPECT_EQ(ReadLittleEndian32(raw + 2), 54u + 16u);
    EXPECT_EQ(ReadLittleEndian32(raw + 10), 54u);
    EXPECT_EQ(ReadLittleEndian32(raw + 22), 2u);
    EXPECT_EQ(raw[28], 32);
    EXPECT_EQ(ReadLittleEndian32(raw + 34), 16u);
    EXPECT_EQ(raw[54], 9);  // the bottom row comes first
    EXPECT_EQ(bytes.substr(70, 5), "Vosku");

    // Reading starts at the bitmap, not at the container, so the reader has to step over the
    // thumbnail by itself.
    file.Seek64(0, kSeekBegin);
    VQSObject* loaded = nullptr;
    ASSERT_EQ(file.ReadSavedObject(&loaded, &context), nullptr);
    const std::unique_ptr<VQSObject> owner(loaded);
    EXPECT_EQ(static_cast<VQSInteger*>(loaded)->GetValue(), 77);
}

// A value of game text larger than the coder's buffers, saved twice: the same bytes each time and
// the bytes pinned when this digest was taken, since saves that users keep must load, then loaded
// back whole.
TEST(SaveFileRoundTrip, ALargeValueSavesToThePinnedBytes) {
    VQSContext context;
    VQSArray value;
    // The generator's output for a given seed is fixed by the C++ standard, and plain remainders
    // are used instead of a distribution, whose results may differ between libraries. The text,
    // and with it the digest, thus stays the same everywhere.
    std::mt19937 random(31);
    static const char16_t* const kWords[] = {u"the ", u"gate ", u"opens. ", u"night\n", u"城の", u"門が"};
    std::u16string all;
    // 300 strings of at least 700 units each come to more than 210000 units.
    for (int line = 0; line < 300; ++line) {
        std::u16string text;
        while (text.size() < 700) text += kWords[random() % std::size(kWords)];
        auto* element = new VQSString;
        element->GetText().AssignText(text.c_str());
        value.GetElements().Add(element);
        all += text;
    }
    std::string saved[2];
    for (std::string& bytes : saved) {
        VQSFile file;
        file.OpenMemoryFile(0);
        ASSERT_EQ(file.WriteSavedObject(&value, nullptr, &context), nullptr);
        bytes = AllBytes(&file);
    }
    EXPECT_EQ(saved[0], saved[1]);
    // This is the 64-bit FNV-1a hash. Each byte is made unsigned first, because a negative char
    // would be extended with ones and change the result.
    std::uint64_t hash = 0xCBF29CE484222325u;
    for (const char b : saved[0]) hash = (hash ^ static_cast<std::uint8_t>(b)) * 0x100000001B3u;
    // On a mismatch the new digest is printed. It means that the saved bytes have changed, not
    // necessarily that they fail to load, which the rest of the test checks.
    EXPECT_EQ(hash, 0xf2c473699275a142u) << std::hex << "0x" << hash << "u";

    VQSFile file;
    OpenWithBytes(&file, saved[0]);
    VQSObject* loaded = nullptr;
    ASSERT_EQ(file.ReadSavedObject(&loaded, &context), nullptr);
    const std::unique_ptr<VQSObject> owner(loaded);
    auto* array = VQSArrayCast(loaded);
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->GetElements().GetCount(), 300);
    std::u16string back;
    for (int i = 0; i < 300; ++i) back += StringOf(array->GetElements().GetAt(i));
    // Compared inside EXPECT_TRUE so that a failure does not print both long texts.
    EXPECT_TRUE(back == all);
}

TEST(SaveFileThumbnail, SizesThatCannotBeStoredAreRefused) {
    struct Case {
        std::int32_t width;
        std::int32_t height;
        std::uint32_t size;
    };
    // The size is 54 + 4 * width * height, so one pixel takes 58 bytes. 32768 x 32767 gives
    // 4294836278, just within 32 bits; 65536 x 16384 needs 2^32 bytes for its pixels alone and
    // gives 0, as do sizes that are zero or negative.
    const Case cases[] = {
        {1, 1, 58},        {160, 120, 54 + 4 * 160 * 120},
        {0, 10, 0},        {-2, 10, 0},
        {10, -2, 0},       {32768, 32767, 54u + 4u * 32768u * 32767u},
        {65536, 16384, 0}, {0x7FFFFFFF, 0x7FFFFFFF, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetThumbnailFileSize(c.width, c.height), c.size) << c.width << "x" << c.height;
    VQSFile file;
    file.OpenMemoryFile(0);
    VQSInteger notASprite(1);
    // The value's type is checked before anything is written, so the file stays empty.
    EXPECT_EQ(file.WriteThumbnailImage(&notASprite, 10, 10), MakeErrorCode(1));
    EXPECT_EQ(file.GetLength64(), 0);
}

TEST(SaveFileReaders, FilesWithoutSaveDataAreRefusedInPlace) {
    VQSContext context;
    // The first case has no signature at all. The second is a bitmap that claims 16 bytes but has
    // 12, and the third claims nearly 2 GiB, so stepping over either would lead past the end of
    // the file.
    for (const std::string& bytes :
         {std::string("plain text, no container"), std::string("BM\x10\0\0\0garbage", 12),
          std::string("BM\xFF\xFF\xFF\x7F" + std::string(20, 'x'))}) {
        VQSFile file;
        OpenWithBytes(&file, "ab" + bytes);
        // Starting at 2 tells a restored position from one that was merely reset to 0.
        file.Seek64(2, kSeekBegin);
        VQSObject* value = nullptr;
        EXPECT_EQ(file.ReadSavedObject(&value, &context), MakeErrorCode(1));
        EXPECT_EQ(file.ReadContextTitle(&value, &context), MakeErrorCode(1));
        EXPECT_EQ(file.GetPosition64(), 2);
    }
}

TEST(SaveFileReaders, AValueFileHasNoContextRecord) {
    VQSContext context;
    VQSFile file;
    OpenWithBytes(&file, SavedArray(&context, false));
    // The file is closed even when loading fails, as the check on the current file shows.
    EXPECT_STREQ(file.CloseAndLoadContext(&context),
                 "セーブファイルにコンテキストレコードが見つかりませんでした。");
    EXPECT_EQ(file.GetCurrentFile(), nullptr);
}

TEST(SaveFileWriters, AFileNotCreatedForWritingHoldsNoNewContainer) {
    TempDirectory directory;
    VQSContext context;
    VQSInteger value(1);
    // The refusal must not depend on the contents, so an empty file and one with a valid save are
    // both tried.
    for (const std::string& bytes : {std::string(), SavedArray(&context, false)}) {
        directory.WriteFile("old.sav", bytes);
        const std::string path = directory.Join("old.sav");
        VQSFile file;
        // Opened for reading and writing but without a flag to create it, so the write has to be
        // refused.
        ASSERT_EQ(
            file.OpenFile(std::u16string(path.begin(), path.end()).c_str(), kFileRead | kFileWrite, nullptr),
            0);
        EXPECT_STREQ(file.WriteSavedObject(&value, nullptr, &context), "セーブファイルを開けませんでした。");
        // The file must be unchanged byte for byte, so the refusal has to come before the first
        // write.
        EXPECT_EQ(directory.ReadFile("old.sav"), bytes);
    }
    VQSFile file;
    file.OpenMemoryFile(0);
    EXPECT_EQ(file.WriteSavedObject(&value, nullptr, nullptr), MakeErrorCode(1));
}

TEST(SaveFilePayload, CutShortOrClaimingTooMuchFailsToExpand) {
    VQSContext context;
    const std::string whole = SavedArray(&context, false);
    // The offsets below count from the record's name: the payload length is at 8, the payload at
    // 16, and the coded bytes follow a four-byte size at 20.
    const std::size_t object = whole.find("object  ");
    ASSERT_NE(object, std::string::npos);
    // The coded bytes cut to their first one, the record's length patched to what is left.
    std::string cut = whole.substr(0, object + 16 + 4 + 1);
    std::uint8_t length[8];
    // What remains after the record head is 4 + 1 = 5 bytes. With that length the record itself is
    // consistent, so it is the decoder that runs out of data.
    WriteLittleEndian64(length, cut.size() - object - 16);
    cut.replace(object + 8, 8, reinterpret_cast<const char*>(length), 8);
    // A payload length of 2 GiB over the same few bytes.
    std::string huge = whole;
    huge.replace(object + 16, 4, std::string("\0\0\0\x80", 4));
    std::string large = whole;
    // 0x3F000000, about 1 GiB, is positive even as a signed 32-bit number, so a check on the sign
    // alone would let it through.
    large.replace(object + 16, 4, std::string("\0\0\0\x3F", 4));
    for (const std::string& bytes : {cut, huge, large}) {
        VQSFile file;
        OpenWithBytes(&file, bytes);
        VQSObject* value = nullptr;
        EXPECT_STREQ(file.ReadSavedObject(&value, &context), kExpandFailed);
        // A failed read must not hand out a partly built value.
        EXPECT_EQ(value, nullptr);
    }
}

TEST(SaveFilePayload, RandomDamageNeverCrashes) {
    VQSContext context;
    const std::string whole = SavedArray(&context, true);
    // A fixed seed repeats the same damage on each run, so a failing round can be reproduced.
    std::mt19937 random(20261218);
    for (int round = 0; round < 400; ++round) {
        std::string bytes = whole;
        // One to four single-bit flips, by round number; two of them may hit the same bit and
        // cancel out.
        const int flips = 1 + round % 4;
        for (int i = 0; i < flips; ++i) {
            bytes[random() % bytes.size()] ^= static_cast<char>(1 << (random() % 8));
        }
        // Every fifth round also cuts the data to a random shorter length, which can be 0.
        if (round % 5 == 0) bytes.resize(random() % bytes.size());
        VQSFile file;
        OpenWithBytes(&file, bytes);
        VQSObject* value = nullptr;
        // No error is demanded, since a flip may land in bytes that do not matter. Only the
        // pairing is checked: an error goes with a null value.
        const TZKError error = file.ReadSavedObject(&value, &context);
        delete value;
        if (error != nullptr) {
            EXPECT_EQ(value, nullptr);
        }
        VQSObject* heading = nullptr;
        // The error is ignored: the heading reader only has to get through the same damage and
        // leave a pointer that can be deleted, null or not.
        file.ReadContextTitle(&heading, &context);
        delete heading;
    }
}

}  // namespace
