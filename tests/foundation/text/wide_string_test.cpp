/*
 * Checks the wide string class: buffer sizes after construction and growth, conversion to and from
 * narrow text, number formatting, comparison, search, replacement, path parts and in-place edits.
 * Tables drive the larger tests, and Text and Narrow copy a result by its stored length for
 * comparison. The narrow class serves as the measure in two tests: round trips must give back the
 * same text, and number texts must match it unit by unit and in capacity.
 */
#include "foundation/text/wide_string.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/text/narrow_string.h"

namespace {

std::u16string Text(const VWideString& s) {
    return std::u16string(s.GetText(), static_cast<std::size_t>(s.GetLength()));
}

std::string Narrow(const VString& s) {
    return std::string(s.GetText(), static_cast<std::size_t>(s.GetLength()));
}

// The state expected of a string: a capacity of 0 goes with no buffer, while an empty string may
// still own one.
struct Shape {
    std::u16string text;
    std::uint32_t capacity;
    bool buffer;
};

struct ShapeCase {
    const char* name;
    std::function<VWideString()> make;
    Shape expected;
};

// A copy gets a capacity equal to its length, so the next append has to grow the buffer. Returning
// the source itself would leave spare room.
VWideString Tight(const char16_t* text) {
    const VWideString source(text);
    return VWideString(source);
}

}  // namespace

TEST(VWideString, ConstructionAndGrowthFollowTheCapacityRules) {
    // A string made from text gets length + length / 2 + 1, with the half rounded down: 3 gives 5,
    // 4 gives 7, and an empty text 1. Growth applies the same sum to the new length, so five
    // characters end at 8. Copies and concatenations fit exactly, and a single character gets 15.
    // Lengths given for narrow text count bytes: 2 of them make one kanji here.
    const std::vector<ShapeCase> cases = {
        {"default", [] { return VWideString(); }, {u"", 0, false}},
        {"text", [] { return VWideString(u"abc"); }, {u"abc", 5, true}},
        {"empty text", [] { return VWideString(u""); }, {u"", 1, true}},
        {"with length", [] { return VWideString::VWideStringWithLength(u"abcdef", 3); }, {u"abc", 5, true}},
        {"with length 0", [] { return VWideString::VWideStringWithLength(u"abc", 0); }, {u"", 0, false}},
        {"with length to the NUL",
         [] { return VWideString::VWideStringWithLength(u"abcd", -1); },
         {u"abcd", 7, true}},
        {"narrow text",
         [] { return VWideString::VWideStringFromNarrowText("表示", -1); },
         {u"表示", 4, true}},
        {"narrow bytes", [] { return VWideString::VWideStringFromNarrowText("表示", 2); }, {u"表", 2, true}},
        {"null narrow text",
         [] { return VWideString::VWideStringFromNarrowText(nullptr, -1); },
         {u"", 1, true}},
        {"one character", [] { return VWideString::VStringBaseFromChar(u'x'); }, {u"x", 15, true}},
        {"copy", [] { return Tight(u"abc"); }, {u"abc", 3, true}},
        {"append at the capacity",
         [] {
             VWideString s = Tight(u"abcd");
             s.AppendChar(u'e');
             return s;
         },
         {u"abcde", 8, true}},
        {"append text",
         [] {
             VWideString s(u"ab");
             s.AppendText(u"cd");
             return s;
         },
         {u"abcd", 7, true}},
        {"assign narrow text",
         [] {
             VWideString s(u"old");
             s.AssignNarrowText("日本語");
             return s;
         },
         {u"日本語", 5, true}},
        {"assign a character",
         [] {
             VWideString s;
             s.AssignChar(u'\u00E9');
             return s;
         },
         {u"\u00E9", 15, true}},
        {"concat text and string",
         [] { return ConcatWideTextAndString(u"ab", VWideString(u"c")); },
         {u"abc", 3, true}},
        {"concat", [] { return VWideString(u"ab").Concat(VWideString()); }, {u"ab", 2, true}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const VWideString s = c.make();
        EXPECT_EQ(Text(s), c.expected.text);
        EXPECT_EQ(s.GetCapacity(), c.expected.capacity);
        EXPECT_EQ(s.GetData() != nullptr, c.expected.buffer);
        if (s.GetData() != nullptr) {
            EXPECT_EQ(s.GetData()[s.GetLength()], u'\0');
        }
    }
}

// In Shift-JIS the second byte of 表, 能, ソ and 十 is 5C, the code of a backslash, so a bytewise
// conversion would spoil this text. In the last check é is one unit and the emoji a surrogate
// pair, two units, which makes three question marks.
TEST(VWideString, JapaneseTextSurvivesTheRoundTrip) {
    const char16_t* wide = u"日本語のテキスト、表示と能力：ソフト\\十.txt";
    const char* narrow = "日本語のテキスト、表示と能力：ソフト\\十.txt";
    const VString toNarrow = VString::VStringFromWideText(wide, -1);
    EXPECT_EQ(Narrow(toNarrow), narrow);
    const VWideString back = VWideString::VWideStringFromNarrowText(toNarrow.GetText(), toNarrow.GetLength());
    EXPECT_EQ(Text(back), wide);
    VString assigned;
    assigned.AssignWideText(back.GetText());
    EXPECT_EQ(Narrow(assigned), narrow);
    VWideString reassigned;
    reassigned.AssignNarrowText(assigned.GetText());
    EXPECT_EQ(Text(reassigned), wide);
    // Characters without a narrow code become "?".
    EXPECT_EQ(Narrow(VString::VStringFromWideText(u"a\u00E9\U0001F600b", -1)), "a???b");
}

TEST(VWideString, NumberTextsAreTheNarrowTexts) {
    struct Case {
        VWideString wide;
        VString narrow;
    };
    // INT32_MIN has no positive counterpart in 32 bits, so a formatter cannot simply negate it.
    const Case cases[] = {
        {VWideString::VWideStringFromInteger(-5, 4), VString::VStringFromInteger(-5, 4)},
        {VWideString::VWideStringFromInteger(INT32_MIN, 0), VString::VStringFromInteger(INT32_MIN, 0)},
        {VWideString::VWideStringFromInteger(12, 40), VString::VStringFromInteger(12, 40)},
        {VWideString::VWideStringFromHex(0xBEEF, 0), VString::VStringFromHex(0xBEEF, 0)},
        {VWideString::VWideStringFromHex(255, 6), VString::VStringFromHex(255, 6)},
        {VWideString::VWideStringFromReal(-2.5, 0), VString::VStringFromReal(-2.5, 0)},
        {VWideString::VWideStringFromReal(1e12, 0), VString::VStringFromReal(1e12, 0)},
        {VWideString::VWideStringFromReal(3.0, 50), VString::VStringFromReal(3.0, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.narrow));
        // Two empty texts would match and prove nothing.
        ASSERT_GT(c.narrow.GetLength(), 0);
        // Widens the narrow text char by char, which is right for ASCII, the range number texts
        // stay in.
        EXPECT_EQ(Text(c.wide),
                  std::u16string(c.narrow.GetText(), c.narrow.GetText() + c.narrow.GetLength()));
        EXPECT_EQ(c.wide.GetCapacity(), c.narrow.GetCapacity());
    }
}

TEST(VWideString, CompareTakesUnitsAsUnsigned) {
    struct Case {
        const char16_t* s;
        const char16_t* text;
        std::int32_t result;
    };
    // The result is the difference of the first units that differ, with the end of a text or null
    // counting as 0: E9 - 41 is 168 in decimal, and ab against ab plus FF01 gives 0 - FF01, or
    // -65281. Read as signed 16-bit values, units from 8000 up would sort before ASCII.
    const Case cases[] = {
        {u"\u00E9", u"A", 0xE9 - 'A'}, {u"\uFF01", u"a", 0xFF01 - 'a'}, {u"", u"abc", -'a'},
        {u"abc", nullptr, 'a'},        {u"ab", u"ab\uFF01", -0xFF01},   {u"abc", u"abc", 0},
        {u"Abc", u"abc", 'A' - 'a'},
    };
    for (const Case& c : cases) EXPECT_EQ(VWideString(c.s).Compare(c.text), c.result);
    EXPECT_EQ(VWideString(u"Abc").CompareNoCase(u"aBC"), 0);
}

TEST(VWideString, SearchesAndReplacement) {
    const VWideString s(u"a,b,,c");
    struct FindCase {
        char16_t c;
        std::int32_t start;
        std::int32_t index;
    };
    // The commas sit at 1, 3 and 4. A negative start searches from the beginning, and one at or
    // past the length 6 finds nothing.
    const FindCase finds[] = {{u',', 0, 1},  {u',', 2, 3},   {u',', 5, -1},
                              {u',', 6, -1}, {u',', 60, -1}, {u'a', -1, 0}};
    for (const FindCase& c : finds) EXPECT_EQ(s.FindCharFrom(c.c, c.start), c.index) << c.start;
    EXPECT_EQ(s.Find(u",,", 0), 3);

    struct ReplaceCase {
        const char16_t* text;
        const char16_t* oldText;
        const char16_t* newText;
        const char16_t* result;
    };
    // Matches are taken from left to right without overlap: aaa holds one aa, and the last a
    // stays. Empty or null old text changes nothing; null new text deletes the match.
    const ReplaceCase replacements[] = {
        {u"a,b,,c", u",", u";", u"a;b;;c"},
        {u"aaaa", u"aa", u"b", u"bb"},
        {u"aaa", u"aa", u"xyz", u"xyza"},
        {u"abc", u"", u"x", u"abc"},
        {u"abc", nullptr, u"x", u"abc"},
        {u"abc", u"b", nullptr, u"ac"},
        {u"abc", u"x", u"y", u"abc"},
        {u"", u"a", u"b", u""},
        {u"表示表", u"表", u"能力", u"能力示能力"},
    };
    for (const ReplaceCase& c : replacements) {
        const VWideString source(c.text);
        EXPECT_EQ(Text(source.Replace(c.oldText, c.newText)), c.result);
        EXPECT_EQ(Text(source), c.text);  // the source is unchanged
    }
    // A negative count repeats the reversed text: -2 gives it twice, back to front.
    EXPECT_EQ(Text(VWideString(u"ab\u00E9").Repeat(-2)), u"\u00E9ba\u00E9ba");
}

TEST(VWideString, FileDirectoryAndTitle) {
    struct Case {
        const char16_t* path;
        const char16_t* directory;
        const char16_t* title;
        const char16_t* name;
        const char16_t* extension;
    };
    // Directory and name join to the path again in each row, the directory keeping its separator.
    // The last dot of the name splits title from extension, so .hidden has an empty title, while
    // the dot in a.b\c belongs to the directory and splits nothing.
    const Case cases[] = {
        {u"C:\\dir/sub\\name.ext", u"C:\\dir/sub\\", u"name", u"name.ext", u"ext"},
        {u"name", u"", u"name", u"name", u""},
        {u".hidden", u"", u"", u".hidden", u"hidden"},
        {u".a.b", u"", u".a", u".a.b", u"b"},
        {u"a.b\\c", u"a.b\\", u"c", u"c", u""},
        {u"dir\\", u"dir\\", u"", u"", u""},
    };
    for (const Case& c : cases) {
        VWideString s(c.path);
        EXPECT_EQ(Text(s.GetFileDirectory()), c.directory);
        EXPECT_EQ(Text(s.GetFileTitle()), c.title);
        EXPECT_EQ(std::u16string(s.GetFileName()), c.name);
        EXPECT_EQ(std::u16string(s.GetFileExtension()), c.extension);
    }
}

TEST(VWideString, InPlaceChangesTouchAsciiOnly) {
    VWideString s(u" \u3000abc\u00E9XYZ\t");
    s.TrimLeft();
    s.TrimRight();
    EXPECT_EQ(Text(s), u"\u3000abc\u00E9XYZ");  // an ideographic space is not a blank
    s.MakeUpper();
    EXPECT_EQ(Text(s), u"\u3000ABC\u00E9XYZ");
    s.MakeLower();
    EXPECT_EQ(Text(s), u"\u3000abc\u00E9xyz");
    s.MakeReverse();
    EXPECT_EQ(Text(s), u"zyx\u00E9cba\u3000");
}

TEST(VWideString, AnswersItsClassName) {
    VWideString s;
    // Asked through the base class, so the answers must come from the derived one.
    TZKObject& object = s;
    EXPECT_STREQ(object.GetClassName(), "VWideString");
    EXPECT_TRUE(object.IsKindOf("VWideString"));
    EXPECT_TRUE(object.IsKindOf("TZKObject"));
    EXPECT_FALSE(object.IsKindOf("VString"));
}
