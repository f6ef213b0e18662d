/*
 * Checks how a VStreamWideString replaces its text with what it reads from a file. One table
 * drives LoadFromFile through byte-order marks, detection and named encodings, running each row
 * against a memory file and against a stream that reports no length. The second test turns to
 * LoadWideText and LoadAnsiText and to loads that fail. The rule behind both is that a load
 * returning 0 replaces the old text, while one returning 1 leaves text and position as they were.
 */
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/file/memory_file.h"
#include "foundation/format/stream_wide_string.h"

namespace {

std::u16string Text(const VWideString& s) {
    return std::u16string(s.GetText(), static_cast<std::size_t>(s.GetLength()));
}

// A stream that reports no length, the way network and pipe streams do, handing out its bytes
// in pieces of at most `piece` bytes (a short piece ends a load).
class LengthlessFile : public TZKFileObject {
public:
    LengthlessFile(std::string bytes, std::uint32_t piece) : bytes_(std::move(bytes)), piece_(piece) {}
    TZKFileObject* Duplicate() override { return nullptr; }
    // Once the bytes have run out the minimum becomes 0, and that zero return is the one sign of
    // the end a caller gets, since GetLength reports 0 throughout.
    std::uint32_t Read(void* buffer, std::uint32_t count) override {
        const std::uint32_t n =
            std::min<std::uint32_t>({count, piece_, static_cast<std::uint32_t>(bytes_.size() - position_)});
        std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        return n;
    }
    std::uint32_t Write(const void*, std::uint32_t) override { return 0; }
    std::uint32_t GetLength() override { return 0; }
    // Seeking is ignored, so a caller cannot rewind or skip; the position moves through Read
    // alone.
    std::uint32_t Seek(std::int32_t, int) override { return position_; }
    std::uint32_t GetPosition() override { return position_; }

private:
    std::string bytes_;
    std::uint32_t piece_;
    std::uint32_t position_ = 0;
};

struct LoadCase {
    std::string bytes;
    std::uint32_t start;   // the file position when the load begins
    const char* encoding;  // null: by the byte-order mark and detection
    std::u16string text;
};

}  // namespace

TEST(VStreamWideStringLoad, LoadFromFileDecodesTheRestOfTheFile) {
    // The row naming latin1 expects 82 A0 to become the single character U+3042, so that name does
    // not yield one character per byte.
    const std::vector<LoadCase> cases = {
        {"abc def", 0, nullptr, u"abc def"},
        {"abc def", 4, nullptr, u"def"},
        {"\x95\x5c\x8e\xa6", 0, nullptr, u"\u8868\u793a"},
        {std::string("\xFF\xFE"
                     "a\0b\0",
                     6),
         0, nullptr, u"ab"},
        {std::string("\xFF\xFE"
                     "a\0b",
                     5),
         0, nullptr, u"a"},  // an odd last byte is dropped
        {"x", 0, nullptr, u"x"},
        {"", 0, nullptr, u""},
        {std::string(20000, 'q') + "end", 0, nullptr, std::u16string(20000, u'q') + u"end"},
        {std::string("\xFF\xFE"
                     "A\0",
                     4),
         0, "utf-16", u"\uFEFFA"},  // a named encoding keeps the mark
        {"\xE3\x81\x82\x0A", 0, nullptr, u"\u3042\n"},
        {"\xA4\xA2\x41", 0, nullptr, u"\u3042A"},
        {"\x1B$B$\x22\x1B(B", 0, nullptr, u"\u3042"},
        {"\xA4\xA2", 0, "EUC-JP", u"\u3042"},
        {"\x82\xA0", 0, "latin1", u"\u3042"},
    };
    for (const LoadCase& c : cases) {
        const auto index = &c - cases.data();
        // Both kinds of file must give the same text, whether or not the loader can learn the
        // length beforehand.
        for (const bool lengthless : {false, true}) {
            VMemoryFile memory;
            memory.Open(c.bytes.data(), static_cast<std::uint32_t>(c.bytes.size()));
            memory.Seek(static_cast<std::int32_t>(c.start), 0);
            // The stream cannot seek, so the start is applied by cutting the bytes: "abc def" from
            // 4 becomes "def". The huge piece size rules out short reads before the end.
            LengthlessFile stream(c.bytes.substr(c.start), 0xFFFFFFFF);
            TZKFileObject* file = lengthless ? static_cast<TZKFileObject*>(&stream) : &memory;
            // Old text and a position of 3 make it visible if a load appends to the text or
            // forgets to rewind.
            VStreamWideString text(u"old text");
            text.SetPosition(3);
            EXPECT_EQ(text.LoadFromFile(file, c.encoding), 0) << "case " << index;
            EXPECT_EQ(Text(text), c.text) << "case " << index << (lengthless ? " lengthless" : "");
            EXPECT_EQ(text.GetPosition(), 0u);
        }
    }
}

TEST(VStreamWideStringLoad, ShortReadsLeaveTheTextAlone) {
    const std::string bytes("A\0B\0", 4);
    VMemoryFile file;
    file.Open(bytes.data(), 4);
    VStreamWideString wide(u"old");
    EXPECT_EQ(wide.LoadWideText(&file), 0);
    EXPECT_EQ(Text(wide), u"AB");
    // From position 1 the bytes 00 42 00 remain, which gives the three characters expected below.
    file.Seek(1, 0);
    VStreamWideString ansi(u"old");
    EXPECT_EQ(ansi.LoadAnsiText(&file), 0);
    EXPECT_EQ(ansi.GetLength(), 3);  // the NUL bytes are characters too

    LengthlessFile empty("", 10);
    // A stream that reports no length has nothing to read for these two.
    VStreamWideString kept(u"kept");
    kept.SetPosition(2);
    EXPECT_EQ(kept.LoadAnsiText(&empty), 0);
    EXPECT_EQ(Text(kept), u"");

    // A file whose reads fall short of its length.
    class ShortFile : public LengthlessFile {
    public:
        // With pieces of one byte, a read of the promised four bytes returns 1, which the loaders
        // must treat as failure.
        ShortFile() : LengthlessFile("abcd", 1) {}
        std::uint32_t GetLength() override { return 4; }
    };
    ShortFile shortFile;
    VStreamWideString untouched(u"untouched");
    untouched.SetPosition(4);
    EXPECT_EQ(untouched.LoadAnsiText(&shortFile), 1);
    EXPECT_EQ(untouched.LoadWideText(&shortFile), 1);
    EXPECT_EQ(Text(untouched), u"untouched");
    EXPECT_EQ(untouched.GetPosition(), 4u);
    EXPECT_EQ(untouched.LoadFromFile(nullptr, nullptr), 1);
    EXPECT_EQ(Text(untouched), u"untouched");
}
