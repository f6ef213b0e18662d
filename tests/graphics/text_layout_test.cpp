/*
 * Tests how text is broken into lines or columns and where each character is placed. Advances
 * measures the text with the box font, LayOut passes it to VTextLayout and groups the placed
 * characters by line, and the tests compare lines, positions and the number of characters
 * consumed. The layout object carries state between calls: LayOut and BreakLine start from
 * m_ptPosition and leave it where the next text would go. Justify is static and works on a single
 * line without that state.
 */
#include "graphics/font/text_layout.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/font.h"

namespace {

// The box font at 16: Latin characters 8 wide, Japanese ones 16.
constexpr std::int32_t kSize = 16;

struct Laid {
    std::vector<std::u16string> lines;  // the drawn characters of each line, blanks left out
    std::vector<VPlacedChar> placed;
    std::int32_t consumed;
};

// One advance per UTF-16 unit, so text and advances share their indices.
std::vector<std::int32_t> Advances(const std::u16string& text) {
    std::unique_ptr<platform::Font> font = platform::CreateBoxFont(kSize);
    std::vector<std::int32_t> advances;
    for (char16_t c : text) advances.push_back(font->GetAdvance(c));
    return advances;
}

// Lays the text out and groups the placed characters by line (or column).
Laid LayOut(VTextLayout& layout, const std::u16string& text) {
    Laid laid;
    const std::vector<std::int32_t> advances = Advances(text);
    laid.consumed = layout.LayOut(text.data(), static_cast<std::int32_t>(text.size()), advances.data(),
                                  kSize / 2, &laid.placed);
    for (const VPlacedChar& at : laid.placed) {
        // The line number is recovered from the position alone: rows count down from the top of
        // the area, columns leftwards from its right edge.
        const std::int32_t line = layout.m_bVertical ? (layout.m_rArea.right - at.x) / layout.m_nLineHeight
                                                     : (at.y - layout.m_rArea.top) / layout.m_nLineHeight;
        // Resizing by number leaves an empty string for a line on which nothing was placed, such
        // as the one between two line feeds.
        if (laid.lines.size() <= static_cast<std::size_t>(line)) laid.lines.resize(line + 1);
        laid.lines[line] += at.character;
    }
    return laid;
}

struct BreakCase {
    // Becomes part of the gtest test name, so it must be unique and without blanks or punctuation.
    const char* name;
    std::u16string text;
    std::int32_t right;
    std::vector<std::u16string> lines;
};

class LineBreakTest : public testing::TestWithParam<BreakCase> {};

TEST_P(LineBreakTest, BreaksAsTheRulesSay) {
    const BreakCase& c = GetParam();
    VTextLayout layout;
    // The height of 1000 leaves room for the lines, so only the width and the break rules decide.
    layout.m_rArea = {0, 0, c.right, 1000};
    const Laid laid = LayOut(layout, c.text);
    EXPECT_EQ(laid.lines, c.lines);
    // Blanks and line feeds count as consumed although they are not placed; an inserted hyphen
    // does not count.
    EXPECT_EQ(laid.consumed, static_cast<std::int32_t>(c.text.size()));
}

// A character that may not start a line pulls up to three before it down with it. In あいう」」」」 five
// fit, and moving three back finds う; in あい」」」」」 it would take four, so the break stays at the
// width. A long word is split with the hyphen inside the width: of "abcdef com" the m gives way to
// it. A short word, or one with just two letters on the line, moves whole.
INSTANTIATE_TEST_SUITE_P(
    Layout, LineBreakTest,
    testing::Values(
        // Five Japanese characters fill 80; a sixth would reach 96 > 81.
        BreakCase{"width", u"あいうえおか", 80, {u"あいうえお", u"か"}},
        BreakCase{"lastPixel", u"あいうえおか", 79, {u"あいうえお", u"か"}},
        BreakCase{"closingStopTakesItsCharacterAlong", u"あいうえお。", 80, {u"あいうえ", u"お。"}},
        BreakCase{"threeBracketsMoveThree", u"あいうえ」」」", 80, {u"あいう", u"え」」」"}},
        BreakCase{"fiveBracketsStayWhereTheWidthPutThem", u"あい」」」」」", 80, {u"あい」」」", u"」」"}},
        BreakCase{"threeMovesAreAllowed", u"あいう」」」」", 80, {u"あい", u"う」」」」"}},
        BreakCase{"prohibitionNeverEmptiesALine", u"」」」」」」", 48, {u"」」」", u"」」」"}},
        BreakCase{"smallKana", u"あいうえきょう", 80, {u"あいうえ", u"きょう"}},
        BreakCase{"lineFeed", u"あ\nい\n\nう", 80, {u"あ", u"い", u"", u"う"}},
        // Latin: ten letters fill 80.
        BreakCase{"longWordHyphenated", u"abcdef computer", 80, {u"abcdefco-", u"mputer"}},
        BreakCase{"shortWordMovesWhole", u"abcdef table", 80, {u"abcdef", u"table"}},
        BreakCase{"twoLettersOnTheLineMoveWhole", u"abcdefg thinking", 80, {u"abcdefg", u"thinking"}},
        BreakCase{"wordFromTheLineStartHyphenated", u"abcdefghijklmn", 80, {u"abcdefghi-", u"jklmn"}},
        BreakCase{"wordFillingANarrowLineStaysBroken", u"abcd", 16, {u"ab", u"cd"}},
        BreakCase{"wordBeforeAStopMovesWithIt", u"abcdef wor.", 80, {u"abcdef", u"wor."}},
        // One character wider than the area: the first line stays empty, the next one takes it.
        BreakCase{"tooWide", u"あい", 8, {u"", u"あ", u"い"}}),
    [](const testing::TestParamInfo<BreakCase>& param) { return param.param.name; });

TEST(TextLayoutTest, StopsWhenNoLineFitsAndReportsWhatWasConsumed) {
    VTextLayout layout;
    layout.m_rArea = {0, 0, 80, 16};
    const Laid laid = LayOut(layout, u"あいうえおかきくけこさしすせそ");
    // Lines at y 0 and 16 fit (16 is not below the bottom); the third does not.
    EXPECT_EQ(laid.consumed, 10);
    EXPECT_EQ(laid.lines, (std::vector<std::u16string>{u"あいうえお", u"かきくけこ"}));
    // The position is left at the start of the third line, the one that was refused: y = 2·16.
    EXPECT_EQ(layout.m_ptPosition.x, 0);
    EXPECT_EQ(layout.m_ptPosition.y, 32);
}

TEST(TextLayoutTest, NewLinesStartAtTheIndentAndBlanksOnlyAdvance) {
    VTextLayout layout;
    layout.m_rArea = {10, 5, 90, 1000};
    layout.m_ptPosition = {40, 5};
    layout.m_nIndentWidth = 16;
    // い ends at 88, and the 8-wide blank after it would reach 96, past the right edge of 90. The
    // new line starts at 10 + 16 = 26, the blank moves that to 34, and う is placed there.
    const Laid laid = LayOut(layout, u"あ　い う\nえ");
    ASSERT_EQ(laid.placed.size(), 4u);
    EXPECT_EQ(laid.placed[0].x, 40);
    EXPECT_EQ(laid.placed[1].x, 72);  // after the ideographic space
    EXPECT_EQ(laid.placed[2].x, 34);  // the next line, at the indent and after the blank that broke it
    EXPECT_EQ(laid.placed[2].y, 21);
    EXPECT_EQ(laid.placed[3].x, 26);  // after the line feed
    EXPECT_EQ(laid.placed[3].y, 37);
    EXPECT_EQ(layout.m_ptPosition.x, 42);
}

// The line height of 20 is the distance between columns. Five characters of 16 fill the height of
// 80, so the sixth starts the column at 180 − 20 = 160.
TEST(TextLayoutTest, VerticalColumnsGoLeftFromThePosition) {
    VTextLayout layout;
    layout.m_bVertical = true;
    layout.m_rArea = {0, 0, 200, 80};
    layout.m_ptPosition = {180, 0};
    layout.m_nLineHeight = 20;
    const Laid laid = LayOut(layout, u"あいうえおかき");
    ASSERT_EQ(laid.placed.size(), 7u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(laid.placed[i].x, 180);
        EXPECT_EQ(laid.placed[i].y, 16 * i);
    }
    EXPECT_EQ(laid.placed[5].x, 160);
    EXPECT_EQ(laid.placed[5].y, 0);
    EXPECT_EQ(laid.placed[6].y, 16);
}

TEST(TextLayoutTest, VerticalLayoutStopsPastTheLeftEdge) {
    VTextLayout layout;
    layout.m_bVertical = true;
    layout.m_rArea = {0, 0, 100, 32};
    layout.m_ptPosition = {20, 0};
    layout.m_nLineHeight = 20;
    // Columns at x 20, 0 and -20 fit (-20 + 20 >= 0), the one at -40 does not.
    const Laid laid = LayOut(layout, u"あいうえおかきく");
    // Three columns of two characters each, as 32 holds two of 16.
    EXPECT_EQ(laid.consumed, 6);
}

TEST(TextLayoutTest, JustifiedLineSpreadsTheGapAndSkipsIdeographicSpaces) {
    const std::u16string text = u"あ　い";
    const std::vector<std::int32_t> advances = Advances(text);
    std::vector<VPlacedChar> placed;
    // (100 - 48) / 3 = 17 after every character; the first starts half a gap in.
    EXPECT_EQ(VTextLayout::Justify(text.data(), 3, advances.data(), 10, 7, 100, &placed), 17);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].x, 18);
    EXPECT_EQ(placed[0].y, 7);
    EXPECT_EQ(placed[1].x, 18 + 2 * (16 + 17));
    // A line wider than the width moves the characters closer, half a gap to the left to start.
    placed.clear();
    VTextLayout::Justify(text.data(), 3, advances.data(), 10, 7, 45, &placed);
    // The gap is (45 − 48)/3 = −1, and its half must round down to −1: 10 − 1 = 9. Plain integer
    // division would give 0 and leave the character at 10.
    EXPECT_EQ(placed[0].x, 9);
    // An empty line returns 0, so the length must not be divided by before it is checked.
    EXPECT_EQ(VTextLayout::Justify(text.data(), 0, advances.data(), 0, 0, 100, &placed), 0);
}

TEST(TextLayoutTest, ProhibitedCharactersCanBeReplaced) {
    VTextLayout layout;
    EXPECT_EQ(layout.GetProhibitedChars().GetLength(), 44);
    EXPECT_TRUE(layout.IsProhibitedChar(u'。'));
    EXPECT_TRUE(layout.IsProhibitedChar(u'ー'));
    EXPECT_FALSE(layout.IsProhibitedChar(u'あ'));
    // Replaces the whole set instead of adding to it; null leaves あ allowed again, and 。 may then
    // start a line.
    layout.SetProhibitedChars(u"あ");
    EXPECT_TRUE(layout.IsProhibitedChar(u'あ'));
    EXPECT_FALSE(layout.IsProhibitedChar(u'。'));
    layout.SetProhibitedChars(nullptr);
    EXPECT_FALSE(layout.IsProhibitedChar(u'あ'));
    layout.m_rArea = {0, 0, 80, 1000};
    EXPECT_EQ(LayOut(layout, u"あいうえお。").lines, (std::vector<std::u16string>{u"あいうえお", u"。"}));
}

TEST(TextLayoutTest, BreakLineMovesToTheNextLineOrColumn) {
    VTextLayout layout;
    layout.m_rArea = {4, 6, 100, 100};
    layout.m_ptPosition = {50, 50};
    // The argument is an offset from the start of the new line, not a number of lines: x = 4 + 3,
    // y = 50 + 16. In a vertical layout it is added to the top, 6 + 2, and x goes left by 16 to
    // −9, which BreakLine does not hold inside the area.
    layout.BreakLine(3);
    EXPECT_EQ(layout.m_ptPosition.x, 7);
    EXPECT_EQ(layout.m_ptPosition.y, 66);
    layout.m_bVertical = true;
    layout.BreakLine(2);
    EXPECT_EQ(layout.m_ptPosition.x, -9);
    EXPECT_EQ(layout.m_ptPosition.y, 8);
}

}  // namespace
