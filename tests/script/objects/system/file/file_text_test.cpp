// Text lines of a File: line ends (LF, CR LF, a CR elsewhere), the last line without an end,
// UTF-16 lines split only on whole 16-bit units, numbers read from lines, and the text written for
// Integers and Reals (the digits of large Reals included).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/text/text_encoding.h"
#include "script/objects/system/file/real_line_text.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_real.h"
#include "tests/script/objects/system/file/file_test_support.h"

using file_test::AllBytes;
using file_test::OpenWithBytes;

namespace {

// The text is built from its length rather than up to a terminator, so a zero unit inside a line
// would not hide the rest of it from a comparison.
std::u16string Text(const VWideString& text) {
    return std::u16string(text.GetText(), static_cast<std::size_t>(text.GetLength()));
}

std::vector<std::u16string> ReadLines(VQSFile* file, int count) {
    std::vector<std::u16string> lines;
    for (int i = 0; i < count; ++i) {
        VQSString line;
        // EXPECT is used because the ASSERT macros return without a value and so do not compile in
        // a function that returns one.
        EXPECT_EQ(file->ReadTextLine(&line), nullptr);
        lines.push_back(Text(line.GetText()));
    }
    return lines;
}

TEST(FileTextLines, SplitAtLineFeedsKeepingOtherCarriageReturns) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::u16string> lines;
    };
    const std::string longLine(150, 'x');
    // A read past the last line gives an empty text and no error, which is why several cases end
    // in an empty line. A CR is dropped only when it stands directly before the LF.
    const Case cases[] = {
        {"crlf", "one\r\ntwo\r\n", {u"one", u"two", u""}},
        {"lone cr stays", "a\rb\nc", {u"a\rb", u"c", u""}},
        {"last line without end", "first\nlast", {u"first", u"last", u""}},
        {"longer than a step", longLine + "\nnext", {std::u16string(150, u'x'), u"next"}},
        {"empty file", "", {u"", u""}},
    };
    for (const Case& c : cases) {
        VQSFile file;
        OpenWithBytes(&file, c.bytes);
        EXPECT_EQ(ReadLines(&file, static_cast<int>(c.lines.size())), c.lines) << c.name;
    }
}

TEST(FileTextLines, StopRightAfterTheLine) {
    VQSFile file;
    OpenWithBytes(&file, "ab\r\ncd");
    VQSString line;
    ASSERT_EQ(file.ReadTextLine(&line), nullptr);
    // The line and its CR LF take four bytes, so the position must be exactly 4, however far the
    // reader looked ahead for the line end.
    EXPECT_EQ(file.GetPosition64(), 4);
}

TEST(FileTextLines, Utf16SplitsOnlyOnWholeUnits) {
    // U+4E0A is the bytes 0A 4E: a byte search would end the line inside it.
    VQSFile file;
    file.SelectEncoding("utf-16");
    // The units are 4E0A, 000D, 000A and 0041. Only the third is a line feed, the CR before it is
    // dropped, and A is left as the second line. The explicit length keeps the zero bytes.
    OpenWithBytes(&file, std::string("\x0A\x4E\x0D\x00\x0A\x00\x41\x00", 8));
    EXPECT_EQ(ReadLines(&file, 2), (std::vector<std::u16string>{u"\u4E0A", u"A"}));
}

TEST(FileTextLines, RoundTripInEveryEncoding) {
    for (const char* name : {"shift_jis", "utf-8", "iso-2022-jp", "euc-jp", "utf-16"}) {
        VQSFile file;
        file.SelectEncoding(name);
        file.OpenMemoryFile(0);
        VQSString text;
        // Kana next to ASCII makes each encoding handle both kinds of character; in ISO-2022-JP
        // that means switching character sets within the line.
        text.GetText().AssignText(u"セーブ slot 1");
        EXPECT_GT(file.WriteTextLine(&text), 0u) << name;
        file.Seek64(0, kSeekBegin);
        EXPECT_EQ(ReadLines(&file, 1), std::vector<std::u16string>{u"セーブ slot 1"}) << name;
    }
}

TEST(FileTextLines, NumbersAreReadFromTheLine) {
    VQSFile file;
    // The target's type decides how its line is parsed, and a trailing h marks hexadecimal, so 10h
    // gives 16.
    OpenWithBytes(&file, "-42\n2.5\n10h\n");
    VQSInteger integer;
    VQSReal real;
    VQSInteger hex;
    ASSERT_EQ(file.ReadTextLine(&integer), nullptr);
    ASSERT_EQ(file.ReadTextLine(&real), nullptr);
    ASSERT_EQ(file.ReadTextLine(&hex), nullptr);
    EXPECT_EQ(integer.GetValue(), -42);
    EXPECT_EQ(real.GetValue(), 2.5);
    EXPECT_EQ(hex.GetValue(), 16);
}

TEST(FileTextLines, OtherTargetsConsumeTheLineAndFail) {
    VQSFile file;
    OpenWithBytes(&file, "skip\nkeep\n");
    VQSFile other;
    // The line is read before the target's type is refused, so skip is already consumed and the
    // next read gives keep.
    EXPECT_STREQ(file.ReadTextLine(&other), "不正な型変換です。");
    EXPECT_EQ(ReadLines(&file, 1), std::vector<std::u16string>{u"keep"});
}

TEST(FileTextLines, RefusedWithoutReadAccess) {
    VQSFile closed;
    VQSString line;
    // A closed File is reported by an error code when reading but by a count of 0 when writing.
    EXPECT_EQ(closed.ReadTextLine(&line), MakeErrorCode(1));
    EXPECT_EQ(closed.WriteTextLine(&line), 0u);
}

TEST(FileTextWriting, IntegersAndRealsAsDecimalText) {
    struct Case {
        double real;
        const char16_t* text;
    };
    // Whole values keep their decimal point, as in 3. and 0., and other values end at their last
    // nonzero digit, even nine places down.
    const Case reals[] = {
        {3.0, u"3."},
        {2.5, u"2.5"},
        {-0.25, u"-0.25"},
        {0.0, u"0."},
        {1.000000001, u"1.000000001"},
        {123456.75, u"123456.75"},
    };
    for (const Case& c : reals) {
        EXPECT_EQ(Text(RealLineText(c.real)), c.text) << c.real;
    }
    VQSFile file;
    file.OpenMemoryFile(0);
    VQSInteger integer(-9000000000LL);
    // A sign, ten digits and CR LF make 13 bytes; the value lies outside the 32-bit range, so a
    // narrowed conversion would show.
    EXPECT_EQ(file.WriteTextLine(&integer), 13u);
    EXPECT_EQ(AllBytes(&file), "-9000000000\r\n");
}

TEST(FileTextWriting, LargeRealsKeepTheirDigits) {
    // These values exceed 32 bits, and 1e300 exceeds any 64-bit integer too, so the whole part
    // cannot be formed through an integer of that size.
    for (const double value : {1e10, 9.3e9, -4.5e15, 1e300}) {
        const std::u16string text = Text(RealLineText(value));
        const std::string narrow(text.begin(), text.end());
        // The text is parsed back and compared within a few units in the last place, so the exact
        // digits are not pinned.
        EXPECT_DOUBLE_EQ(std::stod(narrow), value) << narrow;
    }
}

}  // namespace
