/*
 * Pins down the byte string VString: how much capacity is left by the ways of building or changing
 * it, who owns the buffer, and what text comes out. Many tests are tables of cases run in a loop,
 * with the case name or input traced so that a failure can be placed. Capacity is checked through
 * ExpectShape, which compares text, length, capacity and the presence of a buffer together. The
 * double-byte cases need the narrow literals to be compiled as Shift-JIS, since they count on
 * trail bytes such as 0x5C.
 */
#include "foundation/text/narrow_string.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/text/wide_string.h"

namespace {

// Takes the length from the string and not from the first NUL, so a wrong length shows up in the
// comparison.
std::string Text(const VString& s) {
    return std::string(s.GetText(), static_cast<std::size_t>(s.GetLength()));
}

// capacity leaves out the closing NUL, so "abc" can have capacity 3. buffer tells an empty string
// that has a buffer (capacity 1) from one that has none (capacity 0); their texts are equal.
struct Shape {
    std::string text;
    std::uint32_t capacity;
    bool buffer;
};

void ExpectShape(const VString& s, const Shape& expected) {
    EXPECT_EQ(Text(s), expected.text);
    EXPECT_EQ(s.GetLength(), static_cast<std::int32_t>(expected.text.size()));
    EXPECT_EQ(s.GetCapacity(), expected.capacity);
    EXPECT_EQ(s.GetData() != nullptr, expected.buffer);
    if (s.GetData() != nullptr) {
        // The NUL must be there even when length equals capacity, so the storage is at least one
        // byte larger than the capacity says.
        EXPECT_EQ(s.GetData()[s.GetLength()], '\0');
    }
}

struct ShapeCase {
    const char* name;
    // The lambdas return a local string, which is moved or built in place. If it were copied, its
    // capacity would drop to its length and the expected numbers would no longer match.
    std::function<VString()> make;
    Shape expected;
};

void RunShapeCases(const std::vector<ShapeCase>& cases) {
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectShape(c.make(), c.expected);
    }
}

// A string with capacity equal to its length (a copy).
VString Tight(const char* text) {
    // The source has spare room, 7 for "abcd"; copying it cuts that to 4. Null text gives a copy
    // with capacity 1, not 0.
    const VString source(text);
    return VString(source);
}

}  // namespace

// Capacities for plain and counted text fit length + length / 2 + 1: 3 + 1 + 1 = 5 for "abc", 4 +
// 2 + 1 = 7 for "abcd". A copy gets its exact length, but at least 1. Integer and hex texts get 32
// or the width if that is larger, so width 33 gives 33. The long real has 42 characters and gets
// 64.
TEST(VString, ConstructorsFollowTheCapacityRules) {
    // A count of 0 gives no buffer, while a negative count reads up to the NUL. Null narrow text
    // gives no buffer either, but null wide text gives an empty one.
    RunShapeCases({
        {"default", [] { return VString(); }, {"", 0, false}},
        {"text", [] { return VString("abc"); }, {"abc", 5, true}},
        {"empty text", [] { return VString(""); }, {"", 1, true}},
        {"null text", [] { return VString(static_cast<const char*>(nullptr)); }, {"", 0, false}},
        {"counted", [] { return VString::VStringFromText("abcdef", 3); }, {"abc", 5, true}},
        {"counted zero", [] { return VString::VStringFromText("abc", 0); }, {"", 0, false}},
        {"counted to the NUL", [] { return VString::VStringFromText("abcd", INT32_MIN); }, {"abcd", 7, true}},
        {"copy", [] { return Tight("abc"); }, {"abc", 3, true}},
        {"copy of nothing", [] { return Tight(nullptr); }, {"", 1, true}},
        {"one character", [] { return VString::VStringBaseFromChar('x'); }, {"x", 15, true}},
        {"wide text", [] { return VString::VStringFromWideText(u"日本", -1); }, {"日本", 7, true}},
        {"wide counted", [] { return VString::VStringFromWideText(u"日本語", 2); }, {"日本", 7, true}},
        {"null wide text", [] { return VString::VStringFromWideText(nullptr, -1); }, {"", 1, true}},
        {"integer", [] { return VString::VStringFromInteger(7, 0); }, {"7", 32, true}},
        {"wide integer",
         [] { return VString::VStringFromInteger(7, 40); },
         {std::string(39, '0') + "7", 40, true}},
        {"hex", [] { return VString::VStringFromHex(0xAB, 33); }, {std::string(31, '0') + "AB", 33, true}},
        {"real", [] { return VString::VStringFromReal(1.5, 0); }, {"1.5", 32, true}},
        {"long real",
         [] { return VString::VStringFromReal(1.5, 40); },
         {"1.5" + std::string(39, '0'), 64, true}},
    });
}

// An append grows the buffer as soon as the new length reaches the capacity, not just when it
// passes it. "ab" has capacity 4, so adding "cd" grows it to 4 + 2 + 1 = 7, while "abc" with
// capacity 5 takes a fourth character in place.
TEST(VString, AssigningAndAppendingFollowTheGrowthRules) {
    RunShapeCases({
        {"append at the capacity",
         [] {
             VString s = Tight("abcd");
             s.AppendChar('e');
             return s;
         },
         {"abcde", 8, true}},
        {"append below the capacity",
         [] {
             VString s("abc");
             s.AppendChar('d');
             return s;
         },
         {"abcd", 5, true}},
        {"append reaching the capacity",
         [] {
             VString s("ab");
             s.AppendText("cd");
             return s;
         },
         {"abcd", 7, true}},
        {"append a string to nothing",
         [] {
             VString s;
             s.Append(VString("xyz"));
             return s;
         },
         {"xyz", 5, true}},
        {"assign an empty string keeps the buffer",
         [] {
             // An empty string as source clears the text but leaves the capacity at 10. Null text,
             // further down, cuts it to 1 instead.
             VString s("abcdef");
             s.Assign(VString());
             return s;
         },
         {"", 10, true}},
        {"assign an empty string to nothing",
         [] {
             VString s;
             s.Assign(VString());
             return s;
         },
         {"", 1, true}},
        {"assign a string",
         [] {
             // The result is the source length plus 1, so the capacity falls from 10 to 3;
             // assigning raw text uses the roomier rule, as "hello" with 8 shows.
             VString s("abcdef");
             s.Assign(VString("xy"));
             return s;
         },
         {"xy", 3, true}},
        {"assign text",
         [] {
             VString s("a");
             s.AssignText("hello");
             return s;
         },
         {"hello", 8, true}},
        {"assign null text",
         [] {
             VString s("abcdef");
             s.AssignText(nullptr);
             return s;
         },
         {"", 1, true}},
        {"assign null text to nothing",
         [] {
             VString s;
             s.AssignText(nullptr);
             return s;
         },
         {"", 0, false}},
        {"assign its own text",
         [] {
             // The source is the string's own buffer. The capacity stays 3, where the rule for raw
             // text would give 3 + 1 + 1 = 5.
             VString s = Tight("abc");
             s.AssignText(s.GetData());
             return s;
         },
         {"abc", 3, true}},
        {"assign wide text",
         [] {
             VString s;
             s.AssignWideText(u"表示");
             return s;
         },
         {"表示", 7, true}},
        {"assign a character",
         [] {
             // A single character gives capacity 15, the same as building from one, although 10
             // would have been enough.
             VString s("abcdef");
             s.AssignChar('q');
             return s;
         },
         {"q", 15, true}},
        {"reserve beyond the capacity",
         [] {
             VString s("abc");
             s.ReserveBuffer(10);
             return s;
         },
         {"abc", 11, true}},
        {"reserve within the capacity",
         [] {
             VString s("abc");
             // A request for n characters needs capacity n + 1, so 4 just fits in the 5 already
             // there, while the 10 above led to 11.
             s.ReserveBuffer(4);
             return s;
         },
         {"abc", 5, true}},
        {"operator= copies like Assign",
         [] {
             VString s("abcdef");
             const VString source("xy");
             s = source;
             return s;
         },
         {"xy", 3, true}},
    });
}

TEST(VString, TextFromItsOwnBufferIsCopiedSafely) {
    VString s("abcdef");
    // The source starts inside the buffer being overwritten, so the bytes have to survive the
    // overlap or a change of buffer.
    s.AssignText(s.GetData() + 2);
    EXPECT_EQ(Text(s), "cdef");
    // The source ends at the very NUL that the append overwrites, and growth may move the buffer.
    // Its length must be known before the first byte is written.
    s.AppendText(s.GetData());
    EXPECT_EQ(Text(s), "cdefcdef");
    s.Append(s);
    EXPECT_EQ(Text(s), "cdefcdefcdefcdef");
    s = s;
    EXPECT_EQ(Text(s), "cdefcdefcdefcdef");
}

// Attached text is reachable through GetData while the capacity stays 0, and a change first makes
// the string's own copy. The text here is a local array: a write to it would show in the last
// check, and freeing it would be undefined behaviour.
TEST(VString, BorrowedTextIsNeitherWrittenNorFreed) {
    char text[] = "Hello";
    {
        VString s;
        s.AttachText(text);
        EXPECT_TRUE(s.IsBorrowed());
        EXPECT_EQ(s.GetCapacity(), 0u);
        EXPECT_EQ(s.GetData(), text);
        s.MakeUpper();
        EXPECT_FALSE(s.IsBorrowed());
        EXPECT_EQ(Text(s), "HELLO");
    }
    {
        VString s;
        s.AttachText(text);
        s.AppendChar('!');
        EXPECT_EQ(Text(s), "Hello!");
        // The copy is sized by the usual growth rule: 6 + 3 + 1.
        EXPECT_EQ(s.GetCapacity(), 10u);
        VString t;
        t.AttachText(text);
        t.AllocateBuffer(3);  // the copy is cut to the new capacity
        EXPECT_EQ(Text(t), "Hel");
        VString u;
        u.AttachText(text);
        u.FreeBuffer();
        EXPECT_EQ(u.GetData(), nullptr);
    }
    EXPECT_STREQ(text, "Hello");
}

TEST(VString, FixLengthAfterFillingInPlace) {
    VString s;
    char* p = s.ReserveBuffer(7);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(s.GetCapacity(), 8u);
    // Copies "abc", a NUL, "xyz" and the closing NUL. With -1, FixLength looks for the first NUL
    // and so stops at 3.
    std::memcpy(p, "abc\0xyz", 8);
    s.FixLength(-1);
    EXPECT_EQ(Text(s), "abc");
    // Nine bytes fill capacity 8 and the extra byte for the NUL. With no NUL to find, -1 settles
    // on capacity - 1 = 7, whereas an explicit length may reach the full 8, with the NUL at index
    // 8.
    std::memset(p, 'x', 9);  // no NUL below the capacity
    s.FixLength(-1);
    EXPECT_EQ(s.GetLength(), 7);
    EXPECT_EQ(p[7], '\0');
    s.FixLength(2);
    EXPECT_EQ(Text(s), "xx");
    s.FixLength(1000);  // clipped to the capacity
    EXPECT_EQ(s.GetLength(), 8);
    EXPECT_EQ(p[8], '\0');
    VString none;
    none.FixLength(5);
    EXPECT_EQ(none.GetLength(), 0);
    EXPECT_EQ(none.GetData(), nullptr);
}

TEST(VString, NumberTexts) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::function<VString()> make;
        std::string text;
    };
    // A positive width is exact: short numbers are padded with zeros, long ones keep their last
    // digits, and the minus sign counts. INT32_MIN at width 4 gives the sign and 648; -7 at width
    // 1 leaves just the sign. A width of zero or less means the natural length.
    const auto integer = [](std::int32_t v, std::int32_t w) {
        return [=] { return VString::VStringFromInteger(v, w); };
    };
    const auto hex = [](std::uint32_t v, std::int32_t w) {
        return [=] { return VString::VStringFromHex(v, w); };
    };
    // Formats into a string that already holds text, so these cases also show that the old text is
    // replaced.
    const auto hex64 = [](std::uint64_t v, std::int32_t w) {
        return [=] {
            VString s("old text");
            s.FormatHex(v, w);
            return s;
        };
    };
    // Zero decimals means up to nine, with trailing zeros dropped but the point kept: 2/3 gives
    // 0.666666667 and 5 gives "5." with a bare point. A positive count is exact. NaN and infinity
    // become 0.0 even when 3 decimals are asked for, and negative infinity keeps its sign.
    const auto real = [](double v, std::int32_t d) { return [=] { return VString::VStringFromReal(v, d); }; };
    const std::vector<Case> cases = {
        {integer(-5, 4), "-005"},
        {integer(12345, 3), "345"},
        {integer(0, 0), "0"},
        {integer(7, 5), "00007"},
        {integer(42, -3), "42"},
        {integer(-7, 1), "-"},
        {integer(INT32_MIN, 0), "-2147483648"},
        {integer(INT32_MIN, 4), "-648"},
        {integer(INT32_MAX, 0), "2147483647"},
        {hex(255, 0), "FF"},
        {hex(255, 4), "00FF"},
        {hex(0xABCDEF, 2), "EF"},
        {hex(0, 0), "0"},
        {hex(0xFFFFFFFF, 0), "FFFFFFFF"},
        {hex64(0x123456789ABCDEF0ull, 0), "123456789ABCDEF0"},
        {hex64(UINT64_MAX, 0), "FFFFFFFFFFFFFFFF"},
        {hex64(0x1F, 1), "F"},
        {real(-2.5, 0), "-2.5"},
        {real(3.0, 2), "3.00"},
        {real(5.0, 0), "5."},
        {real(0.25, 0), "0.25"},
        {real(0.0, 0), "0."},
        {real(2.0 / 3.0, 0), "0.666666667"},
        {real(1234.5678, 2), "1234.57"},
        {real(0.999, 2), "1.00"},
        {real(0.125, 2), "0.12"},  // the fraction rounds to even
        {real(-0.001, 0), "-0.001"},
        {real(1e-300, 2), "0.00"},
        {real(123456789.0, 0), "123456789."},
        {real(1e12, 0), "1000000000000."},
        {real(9.5e9 + 0.25, 0), "9500000000.25"},
        {real(-1e22, 3), "-10000000000000000000000.000"},
        {real(1.5, 25), "1.5000000000000000000000000"},
        {real(nan, 0), "0.0"},
        {real(-inf, 0), "-0.0"},
        {real(inf, 3), "0.0"},
    };
    for (const Case& c : cases) {
        const VString s = c.make();
        EXPECT_EQ(Text(s), c.text);
    }
}

TEST(VString, RealTextWithManyDecimalsIsExact) {
    const VString s = VString::VStringFromReal(0.1, 1200);
    ASSERT_EQ(s.GetLength(), 2 + 1200);
    // 0.1 is 0.1000000000000000055511151231257827...; the digits end long before 1200 places.
    EXPECT_EQ(Text(s).substr(0, 30), "0.1000000000000000055511151231");
    // From index 1000 on, 1202 - 1000 = 202 characters remain. The double nearest 0.1 has 55
    // decimals, so these must be zeros.
    EXPECT_EQ(Text(s).substr(1000), std::string(202, '0'));
}

// Blanks are skipped even after the sign and between digits, and parsing stops at the first other
// character, so " - 12 3x" gives -123. Text without a usable number returns INT32_MIN, which is
// also the proper value of "-2147483648"; the error flag is what tells them apart.
TEST(VString, ParseInteger) {
    struct Case {
        const char* text;
        bool signs;
        std::int32_t value;
        bool error;
    };
    // Overflow is not an error: 4294967297 is 2^32 + 1 and comes back as 1.
    const Case cases[] = {
        {" - 12 3x", true, -123, false},
        {"42", false, 42, false},
        {"\t\r\n42\n", true, 42, false},
        {"+7", true, 7, false},
        {"+7", false, INT32_MIN, true},
        {"12-3", true, 12, false},
        {"--5", true, INT32_MIN, true},
        {"-", true, INT32_MIN, true},
        {"abc", true, INT32_MIN, true},
        {"", true, INT32_MIN, true},
        {"2147483647", false, INT32_MAX, false},
        {"-2147483648", true, INT32_MIN, false},
        {"2147483648", false, INT32_MIN, false},  // 32-bit arithmetic wraps
        {"4294967297", false, 1, false},
        {"99999999999999999999", false, static_cast<std::int32_t>(1661992959u), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts from the opposite answer, so a call that leaves the flag untouched fails.
        bool error = !c.error;
        EXPECT_EQ(VString(c.text).ParseInteger(c.signs, &error), c.value);
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(VString().ParseInteger(true), INT32_MIN);
}

// A negative position becomes 0 without shortening the count, so Middle(-2, 3) still gives three
// characters, and a negative count runs to the end. In the INT32_MAX cases, adding position and
// count before clipping them would overflow.
TEST(VString, LeftRightAndMiddleClipTheirArguments) {
    const VString s("abcdef");
    struct Case {
        const char* name;
        VString part;
        const char* text;
    };
    const Case cases[] = {
        {"Left 2", s.Left(2), "ab"},
        {"Left 0", s.Left(0), ""},
        {"Left -3", s.Left(-3), ""},
        {"Left huge", s.Left(INT32_MAX), "abcdef"},
        {"Right 2", s.Right(2), "ef"},
        {"Right -1", s.Right(-1), ""},
        {"Right huge", s.Right(INT32_MAX), "abcdef"},
        {"Middle 2 3", s.Middle(2, 3), "cde"},
        {"Middle to the end", s.Middle(2), "cdef"},
        {"Middle past the end", s.Middle(4, 100), "ef"},
        {"Middle at the end", s.Middle(6, 1), ""},
        {"Middle negative position", s.Middle(-2, 3), "abc"},
        {"Middle huge", s.Middle(INT32_MAX, INT32_MAX), ""},
        {"Middle huge count", s.Middle(1, INT32_MAX), "bcdef"},
        {"Middle negative count", s.Middle(3, -7), "def"},
        {"Left of nothing", VString().Left(3), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text(c.part), c.text);
        EXPECT_EQ(c.part.GetData() == nullptr, c.text[0] == '\0');  // an empty part has no buffer
    }
    // Parts are sized like fresh text and not like copies: 2 + 1 + 1 = 4 and 4 + 2 + 1 = 7.
    EXPECT_EQ(s.Left(2).GetCapacity(), 4u);
    EXPECT_EQ(s.Middle(1, 4).GetCapacity(), 7u);
}

TEST(VString, FindAndFindChar) {
    struct FindCase {
        const char* text;
        const char* what;
        std::int32_t start;
        std::int32_t index;
    };
    // Find wants a start inside the text. An empty pattern is therefore found at 1 in "abc" but
    // not in an empty text, and -1 finds nothing. FindChar differs: it takes a negative start as
    // 0.
    const FindCase finds[] = {
        {"abcabc", "bc", 0, 1}, {"abcabc", "bc", 2, 4}, {"abc", "x", 0, -1}, {"abc", "", 1, 1},
        {"abc", "a", 3, -1},    {"abc", "a", -1, -1},   {"", "", 0, -1},     {"abc", "abcd", 0, -1},
    };
    for (const FindCase& c : finds) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.what);
        EXPECT_EQ(VString(c.text).Find(c.what, c.start), c.index);
    }
    struct CharCase {
        const char* text;
        char c;
        std::int32_t start;
        std::int32_t index;
    };
    // 表 is 0x95 0x5C: its trail byte is never a backslash.
    const CharCase chars[] = {
        {"表\\x", '\\', 0, 2}, {"ab\\表\\", '\\', 3, 5}, {"ab\\表\\", '\\', 4, 5}, {"ab\\表\\", '\\', 0, 2},
        {"abc", 'z', 0, -1},   {"abc", 'a', -5, 0},      {"abc", 'c', 3, -1},
    };
    // In the text "ab", backslash, 表, backslash, the double-byte character fills bytes 3 and 4.
    // Start 4 falls on its trail byte 0x5C, yet the answer is 5, so a scan cannot simply treat the
    // start as a character boundary.
    for (const CharCase& c : chars) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(VString(c.text).FindChar(c.c, c.start), c.index);
    }
}

// Changes go character by character. Lowering the trail byte 0x41 of ア to 0x61 would make a
// different character, and a plain byte reversal would swap lead and trail. A lead byte with
// nothing after it counts as a character of its own.
TEST(VString, InPlaceChangesKeepDoubleByteCharactersWhole) {
    struct Case {
        const char* name;
        const char* text;
        void (VString::*change)();
        const char* result;
    };
    // ア is 0x83 0x41 ("A" as trail byte), ッ is 0x83 0x62 ("b" as trail byte).
    const Case cases[] = {
        {"TrimLeft", " \t\r\nab ", &VString::TrimLeft, "ab "},
        {"TrimRight", " ab \t\r\n", &VString::TrimRight, " ab"},
        {"TrimLeft blanks only", " \t ", &VString::TrimLeft, ""},
        {"MakeUpper", "aアッz", &VString::MakeUpper, "AアッZ"},
        {"MakeLower", "AアッZ", &VString::MakeLower, "aアッz"},
        {"MakeReverse", "aア表b", &VString::MakeReverse, "b表アa"},
        {"MakeReverse lone lead byte", "ab\x83", &VString::MakeReverse,
         "\x83"
         "ba"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VString s(c.text);
        (s.*c.change)();
        EXPECT_EQ(Text(s), c.result);
    }
}

// The directory keeps its backslash, and the dot is looked for just in the file name, so
// dir.d\file has no extension. The last dot decides: b.c.d has title b.c. With .profile the title
// is empty and the rest is the extension. A byte search for 0x5C would cut 表 in two.
TEST(VString, FileNameOperationsStepOverDoubleByteCharacters) {
    struct Case {
        const char* path;
        const char* name;
        const char* extension;
        const char* title;
        const char* directory;
    };
    // ソ, 表, 能 and 十 all end in the byte 0x5C.
    const Case cases[] = {
        {"dir\\file.txt", "file.txt", "txt", "file", "dir\\"},
        {"dir.d\\file", "file", "", "file", "dir.d\\"},
        {"a\\b.c.d", "b.c.d", "d", "b.c", "a\\"},
        {"a/b\\c", "c", "", "c", "a/b\\"},
        {".profile", ".profile", "profile", "", ""},
        {"name", "name", "", "name", ""},
        {"ソフト\\表.txt", "表.txt", "txt", "表", "ソフト\\"},
        {"表", "表", "", "表", ""},
        {"能力\\十.ソ", "十.ソ", "ソ", "十", "能力\\"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        VString s(c.path);
        EXPECT_STREQ(s.GetFileName(), c.name);
        EXPECT_STREQ(s.GetFileExtension(), c.extension);
        EXPECT_EQ(Text(s.ParseFileTitle()), c.title);
        EXPECT_EQ(Text(s.ParseFileDirectory()), c.directory);
    }
    // Asking a string without a buffer for its file name gives it one, with capacity 16, so the
    // call can change the string.
    VString none;
    EXPECT_STREQ(none.GetFileName(), "");
    EXPECT_EQ(none.GetCapacity(), 16u);
}

// Results are differences of the first unequal bytes, not just signs. Compare takes the bytes as
// signed, CompareNoCase as unsigned after folding to upper case: 0x81 against A gives -127 - 65 =
// -192 in the first and 129 - 65 = 64 in the second. A list sorted by one cannot be searched with
// the other.
TEST(VString, ComparisonsTakeBytesAsSigned) {
    struct Case {
        VString s;
        const char* text;
        std::int32_t compare;
        std::int32_t noCase;
    };
    // Null text counts as empty, and the end of a text counts as 0, so "abc" against "ab" gives
    // 'c'. For "ab" against "ab\x81" a plain signed difference would be 0 - (-127) = 127; the
    // expected -127 keeps the shorter text first.
    const Case cases[] = {
        {VString("abc"), "abd", -1, -1},
        {VString("abd"), "abc", 1, 1},
        {VString("ab"), "abc", -'c', -'C'},
        {VString("abc"), "ab", 'c', 'C'},
        {VString(""), "", 0, 0},
        {VString(""), nullptr, 0, 0},
        {VString(), "a", -'a', -'A'},
        {VString("a"), nullptr, 'a', 'A'},
        {VString("abc"), "ABC", 'a' - 'A', 0},
        {VString("a"), "B", 'a' - 'B', -1},
        {VString("\x81"), "A", -127 - 'A', 0x81 - 'A'},
        {VString("ab"), "ab\x81", -127, -0x81},  // a proper prefix is always smaller
        {VString("\xE0"), "\xC0", 0x20, 0x20},   // not letters: never folded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.s));
        EXPECT_EQ(c.s.Compare(c.text), c.compare);
        EXPECT_EQ(c.s.CompareNoCase(c.text), c.noCase);
    }
    EXPECT_GT(CompareText("\x81", "A"), 0);  // the free comparison takes bytes as unsigned
}

TEST(VString, ConcatenationAndRepetition) {
    struct Case {
        const char* name;
        VString result;
        Shape expected;
    };
    const VString ab("ab");
    // Joined and repeated texts get exactly their length as capacity, or 1 when empty, so the next
    // append has to grow them. A negative count reverses the text by characters before repeating
    // it: aア becomes アa, twice, 6 bytes. INT32_MIN would need 2^31 * 2 = 2^32 bytes, more than a
    // 32-bit length can hold, and gives a string without a buffer.
    const Case cases[] = {
        {"Concat", ab.Concat(VString("cd")), {"abcd", 4, true}},
        {"ConcatText null", ab.ConcatText(nullptr), {"ab", 2, true}},
        {"ConcatTextAndString", ConcatTextAndString("x", ab), {"xab", 3, true}},
        {"ConcatTextAndString nothing", ConcatTextAndString(nullptr, VString()), {"", 1, true}},
        {"Repeat", ab.Repeat(3), {"ababab", 6, true}},
        {"Repeat 0", ab.Repeat(0), {"", 1, true}},
        {"Repeat reversed", VString("aア").Repeat(-2), {"アaアa", 6, true}},
        {"Repeat nothing", VString().Repeat(3), {"", 1, true}},
        {"Repeat too long", ab.Repeat(INT32_MIN), {"", 0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectShape(c.result, c.expected);
    }
}

TEST(VString, CopiesAndMovesOwnTheirBuffers) {
    VString a("text");
    VString b(a);
    EXPECT_NE(a.GetData(), b.GetData());
    b.AppendChar('!');
    EXPECT_EQ(Text(a), "text");
    VString c(std::move(b));
    EXPECT_EQ(Text(c), "text!");
    // The source is back in the state of a default string, so its destructor cannot free the
    // buffer that c now owns.
    EXPECT_EQ(b.GetData(), nullptr);
    EXPECT_EQ(b.GetCapacity(), 0u);
    a = std::move(c);
    EXPECT_EQ(Text(a), "text!");
    // Releasing the target's buffer before taking the source's would lose the text here, as both
    // are the same object.
    a = std::move(a);
    EXPECT_EQ(Text(a), "text!");
    VString d;
    d = a;
    EXPECT_EQ(Text(d), "text!");
}

TEST(VString, AnswersItsClassName) {
    VString s;
    // The questions go through the base type, so the answers have to come from the object itself
    // and not from the type of the reference.
    TZKObject& object = s;
    EXPECT_STREQ(object.GetClassName(), "VString");
    EXPECT_TRUE(object.IsKindOf("VString"));
    EXPECT_TRUE(object.IsKindOf("TZKObject"));
    EXPECT_FALSE(object.IsKindOf("VWideString"));
    EXPECT_FALSE(object.IsKindOf("VStringBase"));
    // The cast must yield the address of the VString itself, as a caller will turn the untyped
    // pointer back into a VString pointer.
    EXPECT_EQ(object.DynamicCast("VString"), static_cast<void*>(&s));
}
