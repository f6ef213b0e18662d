// The tag language read apart from the layout: what each tag asks for and where text goes on.
#include "script/objects/visual/message/message_tags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = VMessageTagKind;

// Copies by length instead of up to a terminator, so an empty argument, such as the middle one of
// "\n;ab;;cd:", compares equal to u"".
std::u16string Text(const VWideString& text) {
    return std::u16string(text.GetText(), static_cast<std::size_t>(text.GetLength()));
}

// Each row puts one tag at index 0 and lists the whole result, so a field the tag does not use is
// checked too and must stay zero, false or empty.
TEST(MessageTags, EachFormReadsItsArgumentsAndEnd) {
    const struct {
        const char16_t* text;  // the tag at index 0, then what follows
        Kind kind;
        // Index of the first character after the tag, where reading goes on. "\c;FF0000:" takes 2
        // + 1 + 6 + 1 characters, so its end is 10 and the "x" is left as text.
        std::int32_t end;
        std::int32_t numbers[2];
        // Tells a missing second number from a second number that is zero: both leave 0 in
        // numbers[1].
        bool hasSecond;
        // Set by a leading sign, which the number keeps: "+4" gives 4 and "-4" gives -4, both
        // relative, while "24" is absolute.
        bool relative;
        std::vector<std::u16string> texts;
    } cases[] = {
        {u"\\\\c", Kind::kBackslash, 2, {0, 0}, false, false, {}},
        {u"\\bx", Kind::kBold, 2, {1, 0}, false, false, {}},
        {u"\\ni", Kind::kItalic, 3, {0, 0}, false, false, {}},
        {u"\\nb", Kind::kBold, 3, {0, 0}, false, false, {}},
        {u"\\c;FF0000:x", Kind::kColour, 10, {0xFF0000, 0}, false, false, {}},
        {u"\\c;ff;0a0b0c:x", Kind::kColour, 13, {0xFF, 0x0A0B0C}, true, false, {}},
        {u"\\c:x", Kind::kStyleColour, 3, {0, 0}, false, false, {}},
        {u"\\center:x", Kind::kCenter, 8, {0, 0}, false, false, {}},
        {u"\\right:x", Kind::kRight, 7, {0, 0}, false, false, {}},
        {u"\\f;MS Gothic:x", Kind::kFace, 13, {0, 0}, false, false, {u"MS Gothic"}},
        {u"\\f:x", Kind::kStyleFace, 3, {0, 0}, false, false, {}},
        {u"\\s;24:x", Kind::kSize, 6, {24, 0}, false, false, {}},
        {u"\\s;+4:x", Kind::kSize, 6, {4, 0}, false, true, {}},
        {u"\\s;-4:x", Kind::kSize, 6, {-4, 0}, false, true, {}},
        {u"\\s;0FFFFFFFFH:x", Kind::kStyleSize, 14, {-1, 0}, false, false, {}},
        {u"\\s:x", Kind::kStyleSize, 3, {0, 0}, false, false, {}},
        {u"\\style;big:x", Kind::kStyle, 11, {0, 0}, false, false, {u"big"}},
        {u"\\h;20:x", Kind::kLineHeight, 6, {20, 0}, false, false, {}},
        {u"\\h;+4:x", Kind::kLineHeight, 6, {4, 0}, false, true, {}},
        {u"\\h:x", Kind::kStyleLineHeight, 3, {0, 0}, false, false, {}},
        {u"\\n:x", Kind::kLineBreak, 3, {0, 0}, false, false, {}},
        {u"\\n;ab;;cd:x", Kind::kGroup, 10, {0, 0}, false, false, {u"ab", u"", u"cd"}},
        // Without its colon the group's last segment is dropped.
        {u"\\n;ab;cd", Kind::kGroup, 8, {0, 0}, false, false, {u"ab"}},
        {u"\\r;漢字;かんじ:x", Kind::kRuby, 10, {0, 0}, false, false, {u"漢字", u"かんじ"}},
        {u"\\v;50:x", Kind::kDelay, 6, {50, 0}, false, false, {}},
        {u"\\v;50;200:x", Kind::kDelay, 10, {50, 200}, true, false, {}},
        {u"\\v:x", Kind::kDefaultDelay, 3, {0, 0}, false, false, {}},
        {u"\\v", Kind::kDefaultDelay, 2, {0, 0}, false, false, {}},
        {u"\\x;face01:x", Kind::kImage, 10, {0, 0}, false, false, {u"face01"}},
        // Unknown forms: "\c", "\r", "\s" leave their letter as text, "\n" the character after it,
        // any other letter goes with the backslash.
        {u"\\cat", Kind::kIgnored, 1, {0, 0}, false, false, {}},
        {u"\\rx", Kind::kIgnored, 1, {0, 0}, false, false, {}},
        {u"\\sx", Kind::kIgnored, 1, {0, 0}, false, false, {}},
        {u"\\nX", Kind::kIgnored, 2, {0, 0}, false, false, {}},
        {u"\\qx", Kind::kIgnored, 2, {0, 0}, false, false, {}},
        {u"\\x:", Kind::kIgnored, 2, {0, 0}, false, false, {}},
        {u"\\", Kind::kIgnored, 1, {0, 0}, false, false, {}},
    };
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        const auto& c = cases[n];
        // All rows share the same expectations, so the row number in the trace is what identifies
        // a failing tag.
        SCOPED_TRACE(testing::Message() << "case " << n);
        VStreamWideString stream(c.text);
        const VMessageTag tag = ReadMessageTag(stream, 0);
        EXPECT_EQ(tag.kind, c.kind);
        EXPECT_EQ(tag.end, c.end);
        EXPECT_EQ(tag.numbers[0], c.numbers[0]);
        EXPECT_EQ(tag.numbers[1], c.numbers[1]);
        EXPECT_EQ(tag.hasSecond, c.hasSecond);
        EXPECT_EQ(tag.relative, c.relative);
        // This has to be an ASSERT: the loop below indexes tag.texts by the expected count and
        // would read past the end of a shorter list.
        ASSERT_EQ(tag.texts.size(), c.texts.size());
        for (std::size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(Text(tag.texts[i]), c.texts[i]);
    }
}

// The index passed in and the end returned both count from the start of the whole text, not from
// the tag.
TEST(MessageTags, ReadsATagInsideALongerText) {
    VStreamWideString stream(u"ab\\c;123456:cd");
    const VMessageTag tag = ReadMessageTag(stream, 2);
    EXPECT_EQ(tag.kind, Kind::kColour);
    EXPECT_EQ(tag.numbers[0], 0x123456);
    // The tag starts at 2 and is 10 characters long, so the end is 12, the index of the "c" in
    // "cd".
    EXPECT_EQ(tag.end, 12);
}

}  // namespace
