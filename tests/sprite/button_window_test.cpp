// A button with text in a window through the headless backend: the pointer moved onto it and
// pressed, injected as the user's input, shows the pressed state's picture under the text,
// checked at hand-computed points and kept as a hash.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/window/window.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/message_queue.h"
#include "platform/window_messages.h"
#include "sprite/window/window_sprite_interface.h"
#include "tests/sprite/button_support.h"
#include "tests/sprite/window_picture.h"

TEST(ButtonWindow, APressedButtonShowsItsTextOverThePressedPicture) {
    ASSERT_TRUE(platform::UseWindowBackend("headless"));
    platform::UseVirtualClock(1000);
    {
        NoTrueTypeFaces faces;
        StyleFixture fixture(kButtonPush, {0, 1, 2, 3, 4, 5, 6}, 30, 16);
        for (StaticTextStyle& text : fixture.style.textStyles) {
            text.text = u"A";
            text.font.lfHeight = 16;
            text.layout = {2, 0, 29, 15};
            text.textColor = 0x0000FF;
            text.shadowTransparency = kStyleInvisible;
            text.borderTransparency = kStyleInvisible;
            text.lineHeight = 16;
        }
        VWindowSpriteInterface tree;
        VWindow window;
        tree.CreateImage(kImageFormatRGB, 40, 20, 32, 0);
        tree.SetVisible(true);
        auto* button = new BoxFontButton(faces);
        ASSERT_EQ(button->CreateButton(fixture.style), nullptr);
        button->SetPosition(5, 2);
        button->SetVisible(true);
        tree.AddControl(VWideString(u"ok"), button);
        window.AttachInterface(&tree);
        ASSERT_EQ(window.Create("button", 0, 0, 0, 0, 40, 20), nullptr);
        platform::ShowWindow(window.GetHandle(), 1);
        PumpMessages();
        platform::headless::Mouse(window.GetHandle(), platform::WM_MOUSEMOVE, 20, 8);
        PumpMessages();
        EXPECT_EQ(button->GetDisplayedState(), kStateFocus);
        platform::headless::Mouse(window.GetHandle(), platform::WM_LBUTTONDOWN, 20, 8);
        PumpMessages();
        EXPECT_EQ(button->GetDisplayedState(), kStateActivePushed);

        WindowPicture picture;
        ASSERT_TRUE(picture.Read(window.GetHandle()));
        ASSERT_EQ(picture.width, 40);
        // The button covers x 5 to 34 and y 2 to 17; the glyph's box, x 3 to 8 and rows 0 to 11
        // of the button, is blue over the picture: 0x16 + (0xFF − 0x16) · 255 / 256 = 0xFE, and
        // in its smoothed left column, at coverage 128, 0x16 + 0xE9 · 128 / 256 = 0x8A.
        const struct {
            std::int32_t x, y;
            std::uint32_t colour;
        } cases[] = {
            {4, 5, 0u},         {35, 5, 0u},         {5, 2, 0x000016u},   {34, 17, 0x000016u},
            {8, 2, 0x00008Au},  {9, 2, 0x0000FEu},   {13, 13, 0x0000FEu}, {7, 5, 0x000016u},
            {14, 5, 0x000016u}, {10, 14, 0x000016u}, {20, 8, 0x000016u},
        };
        for (const auto& c : cases) EXPECT_EQ(picture.At(c.x, c.y), c.colour) << c.x << "," << c.y;
        EXPECT_EQ(picture.Hash(), 9342134754163720549u);
        window.Destroy();
        PumpMessages();
    }
    platform::UseRealClock();
}
