// The list view's drawing into its own image, with mono box glyphs: the back and text colours of
// each row state, cells cut to the longest prefix that fits their column, icons at their own rows,
// rows of the font's height, and a whole list checked by hand before its hash is pinned.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/sprite/list_view_support.h"

namespace {

using namespace list_view_test;

struct FreeImage {
    void operator()(ImageBuffer* image) const { ImageDeleteBuffer(image); }
};
using ImagePointer = std::unique_ptr<ImageBuffer, FreeImage>;

ImagePointer Icon(std::int32_t side, std::uint32_t colour) {
    ImagePointer icon(ImageCreateBuffer(kImageFormatRGB, side, side, 32, 0));
    ImageFill(icon.get(), colour);
    return icon;
}

class ListDrawing : public ::testing::Test {
protected:
    void Make(std::int32_t width, std::int32_t height, ListViewStyle style) {
        style.width = width;
        style.height = height;
        ASSERT_EQ(list.Create(style), 0);
    }
    void Add(std::int32_t row, const char16_t* text, std::int32_t column = 0, std::int32_t icon = -1) {
        list.InsertItem(VWideString(text), row, column, icon);
    }
    std::uint32_t Pixel(std::int32_t x, std::int32_t y) {
        list.Refresh();
        return ImageGetPixel(list.GetImage(), x, y);
    }
    // The right-most column of row 0's band that shows a text colour of the state, or -1.
    std::int32_t RightmostText(std::int32_t state) {
        list.Refresh();
        for (std::int32_t x = list.GetImage()->width - 1; x >= 0; --x)
            for (std::int32_t y = 0; y < 16; ++y)
                if (ImageGetPixel(list.GetImage(), x, y) == (kShown[state])) return x;
        return -1;
    }

    MonoGlyphs mono;
    BoxList list;
};

TEST_F(ListDrawing, EachRowStateHasItsBackAndTextColour) {
    Make(100, 64, BoxStyle(0, 0, true));
    Add(0, u"ab");
    Add(1, u"cd");
    for (std::uint32_t state = 0; state < kListRowStateCount; ++state) {
        SCOPED_TRACE(state);
        list.GetRow(0)->m_nState = state;
        list.Invalidate(nullptr);
        // "a" is a 6 × 12 box from (9, 0), "b" from (17, 0).
        EXPECT_EQ(Pixel(95, 5), kBack[state]);
        EXPECT_EQ(Pixel(9, 0), kShown[state]);
        EXPECT_EQ(Pixel(14, 11), kShown[state]);
        EXPECT_EQ(Pixel(22, 11), kShown[state]);
        EXPECT_EQ(Pixel(15, 5), kBack[state]);
        EXPECT_EQ(Pixel(9, 12), kBack[state]);
        EXPECT_EQ(Pixel(8, 5), kBack[state]);
        EXPECT_EQ(Pixel(95, 16), kBack[0]);  // row 1 untouched
    }
    // Below the last row the list is clear.
    EXPECT_EQ(Pixel(50, 40), 0u);
    // Events redraw only what they change: hovering and selecting row 1 shows pushed_focus.
    list.GetRow(0)->m_nState = 0;
    list.Invalidate(nullptr);
    list.Refresh();
    list.OnMouseMove(0, 50, 20);
    EXPECT_EQ(Pixel(95, 20), kBack[1]);
    list.OnLButtonDown(0, 50, 20);
    EXPECT_EQ(Pixel(95, 20), kBack[3]);
    EXPECT_EQ(Pixel(10, 20), kShown[3]);
    list.OnMouseMove(0, 50, 2);
    EXPECT_EQ(Pixel(95, 20), kBack[2]);
    EXPECT_EQ(Pixel(95, 2), kBack[1]);
}

TEST_F(ListDrawing, CellsShowTheLongestPrefixThatFits) {
    struct Case {
        std::int32_t width;  // of column 0: its text has 8 pixels less
        const char16_t* text;
        std::int32_t rightmost;  // the last text column, -1 for none
    };
    const Case cases[] = {
        {40, u"abcdefg", 38},   // 32 pixels: "abcd" exactly, the last box at 33..38
        {39, u"abcdefg", 30},   // 31 pixels: "abc"
        {100, u"ab\ncd", 22},   // only the first line
        {40, u"a\u3042b", 38},  // 8 + 16 + 8 fits
        {39, u"a\u3042b", 30},  // the wide character ends at 30
        {30, u"\u3042\u3042\u3042", 22},
        {9, u"abc", -1},  // one pixel of room: no character fits
        {8, u"abc", -1},  // no room
        {100, u"\nab", -1},
    };
    Make(100, 64, BoxStyle(0, 0, false));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        list.SetColumnWidth(0, c.width);
        list.SetItemText(0, 0, VWideString(c.text));
        if (list.GetRowCount() == 0) Add(0, c.text);
        EXPECT_EQ(RightmostText(0), c.rightmost);
    }
}

TEST_F(ListDrawing, LaterColumnsStartAtTheirEdgeAndScrollSideways) {
    Make(100, 64, BoxStyle(0, 0, false));
    list.SetColumnWidth(0, 40);
    Add(0, u"a");
    Add(0, u"xyz", 1);
    // Column 1 does not exist yet: its text is not drawn.
    EXPECT_EQ(Pixel(41, 5), kBack[0]);
    // With a width, it has no indent: "x" is a box from 41.
    list.SetColumnWidth(1, 100);
    EXPECT_EQ(Pixel(40, 5), kBack[0]);
    EXPECT_EQ(Pixel(41, 5), kShown[0]);
    // Scrolled by 10 of the 40 pixels: "x" from 31, "a" from -1.
    list.SetHorzScrollPos(10);
    EXPECT_EQ(Pixel(31, 5), kShown[0]);
    EXPECT_EQ(Pixel(30, 5), kBack[0]);
    EXPECT_EQ(Pixel(0, 5), kShown[0]);
    EXPECT_EQ(Pixel(4, 5), kShown[0]);
    EXPECT_EQ(Pixel(5, 5), kBack[0]);
}

TEST_F(ListDrawing, EachRowShowsItsOwnIconAtItsOwnRow) {
    Make(100, 64, BoxStyle(0, 0, false));
    const ImagePointer red = Icon(4, 0xFFFF0000);
    const ImagePointer blue = Icon(6, 0xFF0000FF);
    list.InsertIcon(0, red.get());
    list.InsertIcon(1, blue.get());
    Add(0, u"a", 0, 1);
    Add(1, u"a");
    Add(2, u"a", 0, 0);
    Add(3, u"a", 0, 5);  // no such icon
    const auto rgb = [this](std::int32_t x, std::int32_t y) { return Pixel(x, y) & 0xFFFFFF; };
    // Row 0: the blue icon at (8, 0), text after its width and 16: "a" from 23.
    EXPECT_EQ(rgb(8, 0), 0x0000FFu);
    EXPECT_EQ(rgb(13, 5), 0x0000FFu);
    EXPECT_EQ(rgb(14, 5), kBack[0] & 0xFFFFFF);
    EXPECT_EQ(rgb(23, 5), (kShown[0] & 0xFFFFFF));
    // Row 1: no icon, the text 8 in.
    EXPECT_EQ(rgb(9, 16), (kShown[0] & 0xFFFFFF));
    // Row 2: the red icon at its own top (y 32), the text from 21.
    EXPECT_EQ(rgb(8, 32), 0xFF0000u);
    EXPECT_EQ(rgb(11, 35), 0xFF0000u);
    EXPECT_EQ(rgb(8, 36), kBack[0] & 0xFFFFFF);
    EXPECT_EQ(rgb(21, 32), (kShown[0] & 0xFFFFFF));
    EXPECT_EQ(rgb(20, 32), kBack[0] & 0xFFFFFF);
    // Row 3: an index without an image shows no icon.
    EXPECT_EQ(rgb(9, 48), (kShown[0] & 0xFFFFFF));
    // Without icons every row's text is 8 in.
    list.RemoveAllIcons();
    list.Invalidate(nullptr);
    EXPECT_EQ(rgb(9, 0), (kShown[0] & 0xFFFFFF));
    EXPECT_EQ(rgb(9, 32), (kShown[0] & 0xFFFFFF));
}

TEST_F(ListDrawing, RowsOfLineHeightZeroAreAsHighAsTheFont) {
    list.fontSize = 20;  // ascent 15, descent 5; Latin characters 10 wide
    ListViewStyle style = BoxStyle(0, 0, false);
    style.lineHeight = 0;
    for (ListViewStateStyle& state : style.states) state.textStyle.lineHeight = 0;
    Make(100, 64, style);
    Add(0, u"x");
    Add(1, u"x");
    list.GetRow(1)->m_nState = kListRowSelected;
    list.Invalidate(nullptr);
    // Row 1 is the band 20..39; its "x" a 8 × 15 box from (9, 20).
    EXPECT_EQ(Pixel(95, 19), kBack[0]);
    EXPECT_EQ(Pixel(95, 20), kBack[2]);
    EXPECT_EQ(Pixel(95, 39), kBack[2]);
    EXPECT_EQ(Pixel(95, 40), 0u);
    EXPECT_EQ(Pixel(9, 20), kShown[2]);
    EXPECT_EQ(Pixel(16, 34), kShown[2]);
    EXPECT_EQ(Pixel(9, 35), kBack[2]);
    EXPECT_EQ(Pixel(9, 0), kShown[0]);
}

// FNV-1a over every pixel.
std::uint64_t PixelHash(const ImageBufferInfo* image) {
    std::uint64_t hash = 14695981039346656037u;
    for (std::int32_t y = 0; y < image->height; ++y) {
        for (std::int32_t x = 0; x < image->width; ++x) {
            const std::uint32_t pixel = ImageGetPixel(image, x, y);
            for (int shift = 0; shift < 32; shift += 8)
                hash = (hash ^ ((pixel >> shift) & 0xFF)) * 1099511628211u;
        }
    }
    return hash;
}

TEST_F(ListDrawing, AScrolledListWithStatesIconsAndAMissingRow) {
    Make(120, 80, BoxStyle(0, 0, false));
    list.SetColumnWidth(0, 50);
    list.SetColumnWidth(1, 70);
    const ImagePointer green = Icon(3, 0xFF00FF00);
    list.InsertIcon(0, green.get());
    const char16_t* names[] = {u"zero", u"one", nullptr, u"three\nx", u"four", u"five", u"six"};
    const char16_t* digits[] = {u"0", u"1", nullptr, u"3", u"4", u"5", u"6"};
    for (std::int32_t i = 0; i < 7; ++i) {
        if (names[i] == nullptr) continue;
        Add(i, names[i], 0, i == 4 ? 0 : -1);
        Add(i, digits[i], 1);
    }
    list.SelectOnly(1);
    list.SetVertScrollPos(1);
    list.OnMouseMove(0, 60, 20);  // row 3, the second shown: row 2 is missing
    ASSERT_EQ(list.GetHoverRow(), 3);
    // Row 1 (0..15) selected: "o" from 9, "1" from 51.
    EXPECT_EQ(Pixel(110, 2), kBack[2]);
    EXPECT_EQ(Pixel(10, 5), kShown[2]);
    EXPECT_EQ(Pixel(52, 5), kShown[2]);
    EXPECT_EQ(Pixel(50, 5), kBack[2]);
    // Row 3 (16..31) hovered: "three" fits the 42 pixels, its last "e" from 41; the LF ends it.
    EXPECT_EQ(Pixel(110, 20), kBack[1]);
    EXPECT_EQ(Pixel(45, 20), kShown[1]);
    EXPECT_EQ(Pixel(47, 20), kBack[1]);
    // Row 4 (32..47): the icon at (8, 32), "four" from 20.
    EXPECT_EQ(Pixel(10, 34) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(Pixel(9, 35), kBack[0]);
    EXPECT_EQ(Pixel(20, 40), kShown[0]);
    EXPECT_EQ(Pixel(19, 40), kBack[0]);
    // Rows 5 and 6 fill the rest.
    EXPECT_EQ(Pixel(10, 50), kShown[0]);
    EXPECT_EQ(Pixel(10, 70), kShown[0]);
    EXPECT_EQ(Pixel(119, 79), kBack[0]);
    EXPECT_EQ(PixelHash(list.GetImage()), 12303645956082640688u);
}

}  // namespace
