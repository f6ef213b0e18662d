// The text edit's layout: word wrap with its own punctuation rule, tab stops, positions from
// pixels, re-wrapping after an edit, character classes and word ranges; then a rendered edit in a
// window checked at hand-computed pixels and kept as a golden hash.
#include <vector>

#include "sprite/edit/char_class.h"
#include "tests/sprite/sprite_support.h"
#include "tests/sprite/text_edit_support.h"

namespace {

// A text that ends in a line feed yields no entry for the empty line after it, because
// GetLineCount leaves that line out: PastingManyLinesLaysEachOneOut counts 100 lines although
// index 100 has a start of its own.
std::vector<std::u16string> LineTexts(VTextEditSprite* edit) {
    std::vector<std::u16string> lines;
    for (std::int32_t i = 0; i < edit->GetLineCount(); ++i) lines.push_back(edit->GetLineText(i));
    return lines;
}

class EditLayout : public EditWindow {};

}  // namespace

// Widths follow from the box font: Latin characters take 8 pixels and Japanese ones 16. At wrap 48
// three kana fit exactly, and in "あいう。" the full stop would open line two, so う moves down with
// it. Only one character is ever pulled down: in "あいっ。" the small っ is itself a mark, so it stays
// and the full stop does begin a line. A wrap of 8 is raised to 32, which holds four Latin
// characters.
TEST_F(EditLayout, LinesBreakAtTheWrapWidthAndPunctuationNeverBeginsALine) {
    Open(PlainEditStyle(true), kEditReturn);
    struct {
        const char* name;
        std::int32_t wrap;
        std::int32_t tab;
        std::u16string punctuation;  // empty: the default set
        std::u16string text;
        std::vector<std::u16string> lines;
    } cases[] = {
        {"plain wrap", 48, 0, u"", u"あいうえ", {u"あいう", u"え"}},
        {"a mark takes the character before it", 48, 0, u"", u"あいう。", {u"あい", u"う。"}},
        {"a mark after a mark stays behind", 48, 0, u"", u"あいっ。", {u"あいっ", u"。"}},
        {"ascii marks of the set too", 32, 0, u"", u"abcd,", {u"abc", u"d,"}},
        {"the set is the edit's own", 32, 0, u"x", u"abcdx", {u"abc", u"dx"}},
        {"a character outside the set breaks plainly", 32, 0, u"x", u"abcd,", {u"abcd", u","}},
        {"line feeds end lines", 0, 0, u"", u"ab\ncd\n\nef", {u"ab\n", u"cd\n", u"\n", u"ef"}},
        {"the wrap width is at least two font heights", 8, 0, u"", u"abcdefgh", {u"abcd", u"efgh"}},
        {"the first two characters stay however wide", 32, 100, u"", u"\tab", {u"\ta", u"b"}},
        {"no wrapping",
         0,
         0,
         u"",
         u"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz",
         {u"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz"}},
    };
    for (const auto& c : cases) {
        // An empty string in a case selects the default set, so the table cannot express a set
        // with no marks in it.
        edit->SetPunctuation(c.punctuation.empty() ? std::u16string_view(kDefaultEditPunctuation)
                                                   : std::u16string_view(c.punctuation));
        // One edit serves all cases, so each sets the punctuation, tab and wrap afresh; the text
        // comes last and is laid out under them.
        edit->SetTabWidth(c.tab);
        edit->SetWordWrap(c.wrap);
        SetText(c.text);
        EXPECT_EQ(LineTexts(edit), c.lines) << c.name;
    }
}

// SetWordWrap is not called, so the wrap width comes from the style's 200 pixels. A line that
// fills the width exactly still fits: 23 × 8 = 184, and the other 7 of the 30 characters go to the
// second line.
TEST_F(EditLayout, AutomaticWrappingLeavesRoomForTheCaretAndAFontHeight) {
    Open(PlainEditStyle(true, 200), kEditReturn);
    SetText(std::u16string(30, u'a'));
    // 200 - 16: 23 characters of 8 pixels.
    EXPECT_EQ(edit->GetLayoutWidth(), 184);
    EXPECT_EQ(edit->GetLineLength(0), 23);
    EXPECT_EQ(edit->GetLineLength(1), 7);
}

TEST_F(EditLayout, TabStopsAndClickPositions) {
    Open(PlainEditStyle(true), kEditReturn);
    edit->SetWordWrap(0);
    edit->SetTabWidth(32);
    SetText(u"a\tbc");
    // With stops every 32 pixels "a" covers 0 … 7, the tab stretches from 8 to the stop at 32, "b"
    // starts there and "c" at 40.
    EXPECT_EQ(edit->GetPositionX(2), 32);
    EXPECT_EQ(edit->GetPositionX(3), 40);
    // Past half the advance plus one pixel the position after the character is taken.
    const struct {
        // The tab's advance is 24, so its turning point is 8 + 12 + 1 = 21: 20 still gives
        // position 1 and 22 gives 2. For "b" it is 32 + 4 + 1 = 37. An x beyond the text gives the
        // position after its last character.
        std::int32_t x, position;
    } clicks[] = {{0, 0}, {5, 0}, {6, 1}, {8, 1}, {20, 1}, {22, 2}, {33, 2}, {38, 3}, {200, 4}};
    for (const auto& c : clicks) EXPECT_EQ(edit->PositionFromLineX(0, c.x), c.position) << c.x;
}

// Six Latin characters fit in 48 pixels. Removing the line feed at position 3 makes one paragraph
// of ten characters, which refills as six and four, so the edit ends with three lines instead of
// four.
TEST_F(EditLayout, DeletingALineFeedJoinsAndReWrapsTheFollowingText) {
    Open(PlainEditStyle(true), kEditReturn);
    edit->SetWordWrap(48);
    SetText(u"abc\ndefghij\nkl");
    EXPECT_EQ(LineTexts(edit), (std::vector<std::u16string>{u"abc\n", u"defghi", u"j\n", u"kl"}));
    edit->SetSelection(3, 3);
    Press(platform::VK_DELETE);
    EXPECT_EQ(LineTexts(edit), (std::vector<std::u16string>{u"abcdef", u"ghij\n", u"kl"}));
    // Lines must follow each other without gap or overlap. The starts go from 0, 4, 10, 12 to 0,
    // 6, 11, so a later line that kept its old start, as "kl" at 12, fails here.
    for (std::int32_t i = 1; i < edit->GetLineCount(); ++i)
        EXPECT_EQ(edit->GetLineStart(i), edit->GetLineStart(i - 1) + edit->GetLineLength(i - 1));
}

TEST_F(EditLayout, PastingManyLinesLaysEachOneOut) {
    Open(PlainEditStyle(true), kEditReturn);
    edit->SetWordWrap(0);
    std::u16string text;
    // Each carriage return and line feed pair is stored as a single line feed, so a pasted line
    // counts five characters, not six.
    for (int i = 0; i < 100; ++i) text += u"line\r\n";
    platform::SetClipboardText(text);
    // The paste then begins in the middle of a line, and its first line has to join the "x"
    // already there.
    Type(u"x");
    Press('V', platform::VK_CONTROL);
    EXPECT_EQ(edit->GetLineCount(), 100);
    EXPECT_EQ(edit->GetLineText(0), u"xline\n");
    EXPECT_EQ(edit->GetLineStart(100), 1 + 100 * 5);
    EXPECT_EQ(edit->LineFromPosition(edit->GetTextLength()), 100);
}

// The small っ counts as a mark when lines are wrapped, yet its class here is 6 like あ, so the
// character ranges have to be tested before the set. The half-width and full-width question marks
// fall in the classes of their letters, 3 and 5.
TEST(EditCharClass, ClassesByRangeBeforeThePunctuationSet) {
    const struct {
        char16_t c;
        std::int32_t kind;
    } cases[] = {{u' ', 0},  {u'\t', 0}, {u'(', 1},  {u'"', 1},  {u'a', 3},   {u'7', 3},  {u'_', 3},
                 {u'?', 3},  {u'+', 2},  {u'.', 2},  {0x7F, 2},  {0x3000, 4}, {u'。', 4}, {u'Ａ', 5},
                 {u'？', 5}, {u'あ', 6}, {u'っ', 6}, {u'カ', 7}, {u'ッ', 7},  {u'漢', 8}};
    for (const auto& c : cases)
        EXPECT_EQ(EditCharClass(c.c, kDefaultEditPunctuation), c.kind) << static_cast<int>(c.c);
}

// The characters start at 0, 8, 16, 24, 40, 56, 72, 80 and 88. A double click takes the position
// by the same rounding as a click: 66 lies past う's turning point at 56 + 8 + 1 = 65, so it means
// position 6 and selects the bracket, not the kana. At 18 the space is selected alone.
TEST_F(EditLayout, DoubleClicksSelectWordsAndBracketsStandAlone) {
    Open(PlainEditStyle(false, 400));
    SetText(u"ab あいう(c)");
    const struct {
        std::int32_t x;
        std::int32_t anchor, caret;
    } clicks[] = {{2, 0, 2}, {30, 3, 6}, {66, 6, 7}, {18, 2, 3}};
    for (const auto& c : clicks) {
        edit->OnLButtonDblClk(0, c.x, 4);
        // The release ends the press begun by the double click before the next case starts.
        edit->OnLButtonUp(0, c.x, 4);
        EXPECT_EQ(Selection(), std::make_pair(c.anchor, c.caret)) << c.x;
    }
}

TEST_F(EditLayout, TheSingleLineCaretKeepsEightPixelsFreeToItsRight) {
    Open(PlainEditStyle(false, 40, 16));
    Type(u"abcdefgh");
    std::int32_t x = 0, line = 0;
    edit->GetScrollPosition(&x, &line);
    // The caret at 64: 64 + 8 - 40.
    EXPECT_EQ(x, 32);
    ImageRect caret;
    edit->GetCaret().GetRect(&caret);
    // In the area's coordinates the caret stands at 64 - 32. Its right edge is inclusive, so it
    // fills columns 32 … 39, up to the last column of the 40-pixel area.
    EXPECT_EQ(caret.left, 32);
    EXPECT_EQ(caret.right, 39);
}

TEST_F(EditLayout, TheMultiLineViewFollowsTheCaretDownAndTheWheelScrolls) {
    Open(PlainEditStyle(true, 200, 48), kEditReturn);
    Type(u"1\r2\r3\r4\r5");
    std::int32_t x = 0, line = 0;
    edit->GetScrollPosition(&x, &line);
    EXPECT_EQ(line, 2);
    edit->OnMouseWheel(0, 120, 0, 0);
    edit->GetScrollPosition(&x, &line);
    EXPECT_EQ(line, 1);
}

TEST_F(EditLayout, ARenderedEditShowsItsFrameTextSelectionAndCaret) {
    // A frame of a 4-pixel left image, 8-pixel way tiles and a 4-pixel right image, 20 rows high;
    // the text rows are 2 … 17.
    ImageBuffer* left = FilledImage(kImageFormatAlphaRGB, 4, 20, 0xFF400000u);
    ImageBuffer* way = FilledImage(kImageFormatAlphaRGB, 8, 20, 0xFF004000u);
    ImageBuffer* right = FilledImage(kImageFormatAlphaRGB, 4, 20, 0xFF000040u);
    EditTextStyle style = PlainEditStyle(false, 40, 20);
    style.frameLeft = left;
    style.frameWay = way;
    style.frameRight = right;
    style.textTop = 2;
    // Both text rows are inclusive, so 2 … 17 gives the 16-row area checked below.
    style.textBottom = 17;
    style.caretWidth = 2;
    style.caretColor = 0xFF0000FFu;  // opaque: a colour without alpha adds to what lies beneath
    Open(style);
    // The test gives up its references once the edit has been created; the frame is still drawn
    // from these images when the messages are pumped.
    ImageRelease(left);
    ImageRelease(way);
    ImageRelease(right);
    // (40 - 8) / 8 = 4 tiles: a 40 × 20 frame around a 32 × 16 text area at (4, 2).
    ImagePoint origin;
    edit->GetTextSprite().GetPosition(&origin);
    EXPECT_EQ(origin.x, 4);
    EXPECT_EQ(origin.y, 2);
    EXPECT_EQ(edit->GetTextSprite().GetImage()->width, 32);
    EXPECT_EQ(edit->GetTextSprite().GetImage()->height, 16);
    EXPECT_EQ(edit->GetImage()->width, 40);
    Type(u"ab");
    // The caret goes to the selection's end, at 4 + 8 = 12. Two pixels wide, it covers columns 12
    // and 13 and so hides the half-grey left column of "b"; column 14 is the first to show that
    // glyph at full coverage.
    edit->SetSelection(0, 1);
    PumpMessages();

    std::vector<std::uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(platform::ReadWindowPixels(Handle(), &pixels, &w, &h));
    ASSERT_EQ(w, 40);
    const auto at = [&](std::int32_t x, std::int32_t y) {
        return pixels[static_cast<std::size_t>(y * w + x)] & 0xFFFFFFu;
    };
    // The box glyph of "a" covers columns 1 … 6 and rows 0 … 11 of its cell; its left column is
    // half grey. Selected, it is drawn in the selection colour over the caret colour's band; full
    // coverage blends at 255/256, one step below the colour.
    const struct {
        std::int32_t x, y;
        std::uint32_t colour;
    } cases[] = {
        {0, 0, 0x400000u},  {4, 0, 0x004000u},   {36, 10, 0x000040u}, {4, 10, 0x0000FFu},  // frame, band
        {7, 5, 0xFEFEFEu},  {11, 15, 0x0000FFu}, {12, 18, 0x004000u},                      // selected "a"
        {15, 5, 0xFE0000u}, {19, 5, 0x004000u},  {16, 15, 0x004000u},                      // "b"
        {12, 2, 0x0000FFu}, {13, 17, 0x0000FFu}, {14, 10, 0xFE0000u},                      // the caret
    };
    for (const auto& c : cases) EXPECT_EQ(at(c.x, c.y), c.colour) << c.x << "," << c.y;
    // Each pixel's 24-bit colour is folded in as one value, row by row, so a byte-wise FNV-1a of
    // the same picture gives another number.
    std::uint64_t hash = 14695981039346656037u;
    for (const std::uint32_t p : pixels) hash = (hash ^ (p & 0xFFFFFF)) * 1099511628211u;
    EXPECT_EQ(hash, 3135989312984002429u);
}

TEST_F(EditLayout, FindTextSearchesParagraphByParagraphBothWays) {
    Open(PlainEditStyle(true), kEditReturn);
    // Six characters fit on a line, so the "then" at 5 is split as "if a t" and "hen b", and "end
    // then" as "the en" and "d then". Both are found because the search runs over paragraphs, not
    // over laid-out lines.
    edit->SetWordWrap(48);
    // Three paragraphs, the second wrapped over two lines.
    SetText(u"if a then b\nthe end then\nthen");
    const struct {
        const char16_t* pattern;
        std::int32_t start, direction;
        std::int32_t position, end;
    } cases[] = {
        {u"then", 0, 0, 5, 9},                               // in the first paragraph
        {u"then", 6, 0, 20, 24},                             // from inside a match: the next paragraph's
        {u"then", 21, 0, 25, 29},                            // the last paragraph
        {u"then", 26, 0, -1, -1},                            // none after it
        {u"then", 25, -1, 20, 24},                           // backwards: the last before the start
        {u"then", 12, -1, 5, 9},                             // the paragraph before
        {u"then", 4, -1, -1, -1},                            // none before
        {u"end then", 0, 0, 16, 24}, {u"a)", 0, 0, -1, -1},  // does not compile
    };
    for (const auto& c : cases) {
        // Reset for each case, so that the end of an earlier match cannot pass for this one's. It
        // is compared for matches alone.
        std::int32_t end = -1;
        EXPECT_EQ(edit->FindText(VWideString(c.pattern), c.start, c.direction, &end, nullptr), c.position)
            << c.start << " " << c.direction;
        if (c.position >= 0) {
            EXPECT_EQ(end, c.end) << c.start << " " << c.direction;
        }
    }
}

// Glyph boxes fill columns 1 … 6 and rows 0 … 11 of their cells. (3, 5) lies in the first one, (3,
// 21) at row 5 of the second line, and (11, 5) at column 3 of the second character.
TEST_F(EditLayout, NewTextRedrawsTheWholeAreaAndClearsWhatTheOldTextLeftBelow) {
    const struct {
        bool multiline;
        std::u16string before, after;
        ImagePoint lit, cleared;
    } cases[] = {
        {true, u"ab\ncd", u"x", {3, 5}, {3, 21}},
        {false, u"abc", u"x", {3, 5}, {11, 5}},
    };
    for (const auto& c : cases) {
        Open(PlainEditStyle(c.multiline), kEditReturn);
        SetText(c.before);
        const ImageBuffer* area = edit->GetTextSprite().GetImage();
        // Shows that the old text did cover the pixel; without this the check for zero further
        // down could pass on a spot that was never drawn.
        EXPECT_EQ(ImageGetPixel(area, c.cleared.x, c.cleared.y) >> 24, 0xFFu) << c.multiline;
        SetText(c.after);
        EXPECT_EQ(ImageGetPixel(area, c.lit.x, c.lit.y) >> 24, 0xFFu) << c.multiline;
        EXPECT_EQ(ImageGetPixel(area, c.cleared.x, c.cleared.y), 0u) << c.multiline;
    }
}

TEST_F(EditLayout, ANewStyleRecoloursTheTextAndKeepsTextAndSelection) {
    Open(PlainEditStyle(false));
    SetText(u"abc");
    edit->SetSelection(2, 3);
    EditTextStyle green = PlainEditStyle(false);
    green.textColor = 0x00FF00;
    edit->ChangeStyle(green);
    EXPECT_EQ(Text(), u"abc");
    EXPECT_EQ(Selection(), std::make_pair(2, 3));
    // The pixel lies in "a", outside the selection of "c", so it has the text colour and not the
    // selection colour.
    const std::uint32_t glyph = ImageGetPixel(edit->GetTextSprite().GetImage(), 3, 5);
    EXPECT_EQ(glyph >> 24, 0xFFu);
    EXPECT_EQ(glyph & 0xFF00FFu, 0u);
    // Green may fall slightly short of 0xFF, since full coverage blends at just under one.
    EXPECT_GE((glyph >> 8) & 0xFF, 0xF0u);
}
