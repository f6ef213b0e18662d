// The popup menu that the SDL backend draws inside a window, laid out and painted with the box
// font (16: Latin characters 8 wide, Japanese ones 16, boxes one pixel in from their sides): its
// place, the rows that points hit, and its pixels with a lit row and a disabled one.
#include "platform/sdl/popup_menu.h"

#include <gtest/gtest.h>

#include <memory>

using platform::MenuItem;
using platform::Point;
using platform::PopupMenuPicture;
using platform::Rect;

namespace {

// Labels are Shift-JIS at run time.
std::vector<MenuItem> EditMenu() {
    return {{"切り取り\tCtrl+X", 1, true},
            {"コピー\tCtrl+C", 2, true},
            {"貼り付け\tCtrl+V", 3, false},
            {"削除\tDel", 4, true}};
}

}  // namespace

TEST(PopupMenuPicture, RowsAreAsWideAsTheWidestLabelAndShortcutAndStayInTheWindow) {
    const std::unique_ptr<platform::Font> font = platform::CreateBoxFont(16);
    // 2 + 8 + 64 (four kanji) + 24 + 48 ("Ctrl+X") + 8 + 2 wide; 4 rows of 16 + 6, and 4.
    const struct {
        Point at;
        Rect bounds;
    } cases[] = {{{10, 5}, {10, 5, 166, 97}}, {{350, 250}, {244, 208, 400, 300}}, {{0, 0}, {0, 0, 156, 92}}};
    for (const auto& c : cases) {
        PopupMenuPicture menu(EditMenu(), c.at, 400, 300, font.get());
        EXPECT_EQ(menu.Bounds(), c.bounds) << c.at.x;
    }
}

TEST(PopupMenuPicture, PointsHitTheRowsInsideTheFrame) {
    const std::unique_ptr<platform::Font> font = platform::CreateBoxFont(16);
    PopupMenuPicture menu(EditMenu(), {10, 5}, 400, 300, font.get());
    const struct {
        Point point;
        int row;
    } cases[] = {{{20, 7}, 0},  {{20, 28}, 0},  {{20, 29}, 1}, {{165, 94}, 3},
                 {{20, 6}, -1}, {{20, 95}, -1}, {{9, 40}, -1}, {{166, 40}, -1}};
    for (const auto& c : cases) EXPECT_EQ(menu.ItemAt(c.point), c.row) << c.point.x << "," << c.point.y;
}

TEST(PopupMenuPicture, ALitRowAndADisabledRowAreDrawnInTheirColours) {
    const std::unique_ptr<platform::Font> font = platform::CreateBoxFont(16);
    PopupMenuPicture menu(EditMenu(), {0, 0}, 400, 300, font.get());
    const std::vector<std::uint32_t>& pixels = menu.Paint(1);
    ASSERT_EQ(pixels.size(), 156u * 92u);
    const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * 156 + x)]; };
    // Row i spans 2 + 22 i … + 21; its first label box covers x 11 … 24 and rows 5 … 16 of it
    // (the baseline 3 + 12 below the row's top, the box's top at the ascent).
    const struct {
        int x, y;
        std::uint32_t colour;
    } cases[] = {
        {0, 0, PopupMenuPicture::kBorder},       {155, 91, PopupMenuPicture::kBorder},
        {3, 3, PopupMenuPicture::kBackground},   {14, 10, PopupMenuPicture::kText},
        {3, 25, PopupMenuPicture::kHighlight},   {14, 32, PopupMenuPicture::kHighlightText},
        {3, 47, PopupMenuPicture::kBackground},  {14, 54, PopupMenuPicture::kDisabledText},
        {153, 45, PopupMenuPicture::kHighlight}, {26, 32, PopupMenuPicture::kHighlight},
    };
    for (const auto& c : cases) EXPECT_EQ(at(c.x, c.y), c.colour) << c.x << "," << c.y;
    // A disabled row is never lit.
    EXPECT_EQ(menu.Paint(2)[static_cast<std::size_t>(47 * 156 + 3)], PopupMenuPicture::kBackground);
}
