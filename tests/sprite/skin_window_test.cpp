// A form built from a skin as the sprite tree of a headless window: its background, an image, a
// part of an image, a progress bar, a button, a nested form without a background and one on a
// part of an image reach the window's pixels, checked at hand-computed points and kept as a
// golden hash.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/window/window.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/message_queue.h"
#include "sprite/window/window_sprite_interface.h"
#include "tests/sprite/skin_fixtures.h"
#include "tests/sprite/window_picture.h"

namespace {

// The coordinates are chosen so that no two items overlap on the 48 × 32 background, which lets
// one pixel speak for one item. Page "inner" has a size but no background, and page "corner" takes
// its size from the part of the image it shows.
constexpr char kScreen[] = R"~(<?xml version="1.0" encoding="shift_jis"?>
<skin>
  <resource>
    <image id="back" src="back.bmp"/><image id="tile" src="tile.bmp"/><image id="grid" src="grid.bmp"/>
    <image id="green" src="green.bmp"/><image id="knob" src="knob.bmp"/><image id="cyan" src="cyan.bmp"/>
  </resource>
  <declare_style>
    <s id="meter"><arrange type="horz"/><frame left="green" right="green" way="green"/>
      <bar left="tile" right="tile" way="tile"/></s>
    <s id="plain"><normal image="knob"/></s>
  </declare_style>
  <window id="screen" bg="back">
    <image rsrc="tile" x="2" y="2"/>
    <image rsrc="grid:RECT(2,1,2,2)" x="10" y="2"/>
    <progress_bar style="meter" width="20" x="2" y="20"/>
    <object style="inner" x="30" y="2"/>
    <object style="corner" x="40" y="2"/>
    <button style="plain" x="40" y="20"/>
  </window>
  <page id="inner" width="8" height="8"><image rsrc="tile" x="1" y="1"/></page>
  <page id="corner" bg="cyan:RECT(4,4,9,9)"/>
</skin>)~";

// The pixel (x, y) of the grid tells where it lies.
std::uint32_t Where(std::int32_t x, std::int32_t y) {
    // Column goes to the red byte and row to the green one, so Where(2, 1) is 0x020110. The
    // constant blue byte keeps pixel (0, 0) from being plain black.
    return static_cast<std::uint32_t>(x << 16 | y << 8 | 0x10);
}

}  // namespace

TEST(SkinWindow, ABuiltFormReachesTheWindow) {
    // The backend is chosen before any window exists, and the clock is made virtual before the
    // skin is loaded.
    ASSERT_TRUE(platform::UseWindowBackend("headless"));
    platform::UseVirtualClock(1000);
    LoadedSkin loaded(
        SkinArchive(kScreen, {FileItem("back.bmp", kJVKOPEncodingCode, SolidBitmap(48, 32, 0x102030)),
                              FileItem("tile.bmp", kJVKOPEncodingRaw, SolidBitmap(4, 4, 0xAA0000)),
                              FileItem("grid.bmp", kJVKOPEncodingRaw, BitmapEntry(6, 4, Where)),
                              FileItem("green.bmp", kJVKOPEncodingRaw, SolidBitmap(2, 5, 0x00FF00)),
                              FileItem("knob.bmp", kJVKOPEncodingRaw, SolidBitmap(5, 3, 0xFFFF00)),
                              FileItem("cyan.bmp", kJVKOPEncodingRaw, SolidBitmap(6, 6, 0x00AAAA))}));
    ASSERT_EQ(loaded.result, nullptr);
    {
        // The tree is declared before the window, so the window is destroyed first and does not
        // outlive the interface attached to it.
        VWindowSpriteInterface tree;
        const VDescription* page = loaded.skin.FindPage(VWideString(u"screen"));
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(loaded.skin.CreateFormPage(&tree, *page), 0);
        ASSERT_EQ(loaded.skin.CreateControls(&tree, *page), 0);
        // With no message reported, a wrong pixel further down points to placing or drawing and
        // not to a resource that was refused.
        EXPECT_TRUE(loaded.skin.errors.empty());
        tree.SetVisible(true);
        VWindow window;
        // The tree is attached before Create, so it is already in place for the messages that
        // creation and showing bring.
        window.AttachInterface(&tree);
        ASSERT_EQ(window.Create("skin", 0, 0, 0, 0, 48, 32), nullptr);
        platform::ShowWindow(window.GetHandle(), 1);
        // The queued messages are handled here, before the picture is read.
        PumpMessages();

        WindowPicture picture;
        ASSERT_TRUE(picture.Read(window.GetHandle()));
        ASSERT_EQ(picture.width, 48);
        ASSERT_EQ(picture.height, 32);
        // The points sit on the edges of the items. The 4 × 4 tile at (2, 2) ends at (5, 5), so
        // (6, 6) is background again. The bar is 20 wide from x = 2 and 5 high, ending at (21,
        // 24). The nested tile lies at 30 + 1 and 2 + 1, so (30, 2) shows the background through
        // the form. RECT(4,4,9,9) is cut to the 2 × 2 pixels left in a 6 × 6 image, so (42, 2) and
        // (40, 4) are background.
        const struct {
            std::int32_t x, y;
            std::uint32_t colour;
        } cases[] = {
            {0, 0, 0x102030u},   {47, 31, 0x102030u},  {2, 2, 0xAA0000u},    {5, 5, 0xAA0000u},
            {6, 6, 0x102030u},   {10, 2, Where(2, 1)}, {11, 3, Where(3, 2)}, {12, 2, 0x102030u},
            {2, 20, 0x00FF00u},  {21, 24, 0x00FF00u},  {22, 20, 0x102030u},  {30, 2, 0x102030u},
            {31, 3, 0xAA0000u},  {34, 6, 0xAA0000u},   {35, 7, 0x102030u},   {40, 2, 0x00AAAAu},
            {41, 3, 0x00AAAAu},  {42, 2, 0x102030u},   {40, 4, 0x102030u},   {40, 20, 0xFFFF00u},
            {44, 22, 0xFFFF00u},
        };
        for (const auto& c : cases) EXPECT_EQ(picture.At(c.x, c.y), c.colour) << c.x << "," << c.y;
        // The hash covers the whole picture and so catches changes between the points above, but
        // it does not tell where they are.
        EXPECT_EQ(picture.Hash(), 674822545437692485u);
        // The messages of the destruction are pumped while the window and the tree are still
        // alive.
        window.Destroy();
        PumpMessages();
    }
    // The clock is shared by the process, so it is put back for the tests that follow.
    platform::UseRealClock();
}
