// Cursors made from pictures on the headless backend: what is shown, the hot spot, pictures of
// other depths, and what happens when a system cursor is set or the shown cursor is destroyed.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/headless.h"
#include "platform/window.h"

namespace {

using namespace platform;

class WindowCursor : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(UseWindowBackend("headless")); }
};

TEST_F(WindowCursor, APictureCursorShowsUntilASystemCursorReplacesIt) {
    const std::uint32_t pixels[] = {0xFF0000FFu, 0x00000000u, 0x80FF0000u, 0xFFFFFFFFu};
    ImageView view;
    view.topRow = reinterpret_cast<const std::uint8_t*>(pixels);
    view.pitch = 8;
    view.width = 2;
    view.height = 2;
    const CursorHandle cursor = CreateCursor(view, 1, 1);
    ASSERT_NE(cursor, 0u);
    ASSERT_TRUE(SetCursor(cursor));
    EXPECT_EQ(GetCursor(), cursor);
    headless::ShownCursor shown = headless::GetShownCursor();
    EXPECT_EQ(shown.picture, cursor);
    EXPECT_EQ(shown.pixels, std::vector<std::uint32_t>(pixels, pixels + 4));
    EXPECT_EQ(shown.width, 2);
    EXPECT_EQ(shown.hotSpot, (Point{1, 1}));

    SetSystemCursor(SystemCursor::kHand);
    EXPECT_EQ(GetCursor(), 0u);
    shown = headless::GetShownCursor();
    EXPECT_EQ(shown.picture, 0u);
    EXPECT_EQ(shown.system, SystemCursor::kHand);

    // Destroying the cursor shown brings the arrow back; a destroyed handle shows nothing.
    ASSERT_TRUE(SetCursor(cursor));
    EXPECT_TRUE(DestroyCursor(cursor));
    EXPECT_EQ(GetCursor(), 0u);
    EXPECT_EQ(headless::GetShownCursor().system, SystemCursor::kArrow);
    EXPECT_FALSE(SetCursor(cursor));
    EXPECT_FALSE(DestroyCursor(cursor));
    EXPECT_FALSE(SetCursor(0));
}

TEST_F(WindowCursor, PicturesAreCheckedAndConvertedToThirtyTwoBits) {
    const std::uint8_t indexed[] = {0x01, 0x00};
    const std::uint32_t palette[] = {0xFF000000u, 0xFFABCDEFu};  // entries carry their alpha
    ImageView view;
    view.topRow = indexed;
    view.pitch = 2;
    view.width = 2;
    view.height = 1;
    view.bitsPerPixel = 8;
    view.palette = palette;
    view.paletteCount = 2;
    const struct {
        int hotX, hotY;
        bool made;
    } cases[] = {{0, 0, true}, {1, 0, true}, {2, 0, false}, {0, 1, false}, {-1, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hotX * 10 + c.hotY);
        const CursorHandle cursor = CreateCursor(view, c.hotX, c.hotY);
        EXPECT_EQ(cursor != 0, c.made);
        if (cursor == 0) continue;
        ASSERT_TRUE(SetCursor(cursor));
        EXPECT_EQ(headless::GetShownCursor().pixels, (std::vector<std::uint32_t>{0xFFABCDEFu, 0xFF000000u}));
        EXPECT_TRUE(DestroyCursor(cursor));
    }
    EXPECT_EQ(CreateCursor(ImageView{}, 0, 0), 0u);
}

}  // namespace
