// Binary transfer: integer widths (1 to 8, 4 by default), reals as single or double or nothing,
// strings in the File's encoding with an optional limit, copies between Files, and counts far
// beyond the file's size.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_real.h"
#include "tests/script/objects/system/file/file_test_support.h"

using file_test::AllBytes;
using file_test::OpenWithBytes;

namespace {

// The value's bytes run from 08 up to 01, low byte first, so a width of 2 keeps 08 07 and drops
// the high part.
TEST(FileBinary, IntegerWidths) {
    struct Case {
        std::int32_t length;
        std::string bytes;
    };
    // Zero and negative lengths fall back to four bytes, and 12 is held to the eight bytes that a
    // 64-bit value has.
    const Case cases[] = {
        {2, std::string("\x08\x07", 2)},
        {0, std::string("\x08\x07\x06\x05", 4)},
        {-3, std::string("\x08\x07\x06\x05", 4)},
        {12, std::string("\x08\x07\x06\x05\x04\x03\x02\x01", 8)},
    };
    for (const Case& c : cases) {
        VQSFile file;
        file.OpenMemoryFile(0);
        VQSInteger value(0x0102030405060708LL);
        EXPECT_EQ(file.WriteBinary(&value, c.length), c.bytes.size()) << c.length;
        EXPECT_EQ(AllBytes(&file), c.bytes) << c.length;
        // AllBytes leaves the position at the end, so without this seek the read below would find
        // nothing.
        file.Seek64(0, kSeekBegin);
        // Starting from -1 sets every bit, so a narrow read that left the upper bytes alone would
        // show: two bytes must give 0x0708, not 0xFFFFFFFFFFFF0708.
        VQSInteger back(-1);
        EXPECT_EQ(file.ReadBinary(&back, c.length), c.bytes.size());
        std::uint64_t expected = 0;
        // Copying the bytes into a zeroed 64-bit variable extends them with zeros; this counts on
        // a little-endian host.
        std::memcpy(&expected, c.bytes.data(), c.bytes.size());
        EXPECT_EQ(static_cast<std::uint64_t>(back.GetValue()), expected) << c.length;
    }
}

TEST(FileBinary, RealWidths) {
    struct Case {
        std::int32_t length;
        std::uint32_t count;
    };
    // A length of 2 is too short for a real and transfers nothing, 4 and 7 use a single, and 0, 9
    // and -1 use a double. The value 1.5 is exact in both forms, so the comparison can be exact.
    for (const Case& c : {Case{2, 0}, Case{4, 4}, Case{7, 4}, Case{0, 8}, Case{9, 8}, Case{-1, 8}}) {
        VQSFile file;
        file.OpenMemoryFile(0);
        VQSReal value(1.5);
        EXPECT_EQ(file.WriteBinary(&value, c.length), c.count) << c.length;
        file.Seek64(0, kSeekBegin);
        VQSReal back;
        EXPECT_EQ(file.ReadBinary(&back, c.length), c.count) << c.length;
        EXPECT_EQ(back.GetValue(), c.count != 0 ? 1.5 : 0.0);
    }
}

TEST(FileBinary, StringsInTheEncodingWithALimit) {
    VQSFile file;
    file.OpenMemoryFile(0);
    VQSString text;
    text.GetText().AssignText(u"abcdef");
    EXPECT_EQ(file.WriteBinary(&text, 3), 3u);
    file.SelectEncoding("utf-16");
    EXPECT_EQ(file.WriteBinary(&text, 0), 12u);
    // Three one-byte characters and six two-byte units make 15 bytes; the explicit length keeps
    // the zeros inside the literal.
    EXPECT_EQ(AllBytes(&file), std::string("abca\0b\0c\0d\0e\0f\0", 15));
    file.Seek64(3, kSeekBegin);
    VQSString back;
    // Over UTF-16 a limit of 3 is rounded up to whole units: four bytes are read, giving two
    // characters.
    EXPECT_EQ(file.ReadBinary(&back, 3), 4u);
    EXPECT_EQ(std::u16string(back.GetText().GetText()), u"ab");
}

TEST(FileBinary, HugeCountsReadOnlyWhatIsThere) {
    VQSFile file;
    OpenWithBytes(&file, "short");
    VQSString text;
    EXPECT_EQ(file.ReadBinary(&text, 0x7FFFFFFF), 5u);
    EXPECT_EQ(std::u16string(text.GetText().GetText()), u"short");
}

TEST(FileBinary, CopiesBetweenFiles) {
    const std::string data(200000, 'q');
    VQSFile from;
    OpenWithBytes(&from, data);
    VQSFile to;
    to.OpenMemoryFile(0);
    // The copy starts at the source's position and moves it, so 150000 bytes here leave only 50000
    // for the read below, which asks for 100000.
    EXPECT_EQ(to.WriteBinary(&from, 150000), 150000u);
    EXPECT_EQ(from.ReadBinary(&to, 100000), 50000u);
    EXPECT_EQ(to.GetLength64(), 200000);
    VQSFile closed;
    EXPECT_EQ(to.WriteBinary(&closed, 10), 0u);
}

TEST(FileBinary, RefusedWithoutAccess) {
    VQSFile file;
    VQSInteger value(1);
    EXPECT_EQ(file.WriteBinary(&value, 4), 0u);
    EXPECT_EQ(file.ReadBinary(&value, 4), 0u);
}

}  // namespace
