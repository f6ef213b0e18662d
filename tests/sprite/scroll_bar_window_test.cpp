// The scroll bar in a window through the headless backend: an arrow held past its repeat delay,
// released, and a wheel notch, injected as the user's input on the virtual clock, reach the
// command queue and the window's pixels, checked at hand-computed points and kept as a hash.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/window/window.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/message_queue.h"
#include "platform/window_messages.h"
#include "sprite/window/window_sprite_interface.h"
#include "tests/sprite/scroll_bar_support.h"
#include "tests/sprite/window_picture.h"

TEST(ScrollBarWindow, HeldArrowAndWheelMoveTheThumbOnScreenAndQueueTheirSteps) {
    ASSERT_TRUE(platform::UseWindowBackend("headless"));
    platform::UseVirtualClock(1000);
    {
        NoTrueTypeFaces faces;
        ScrollBarFixture fixture;
        VWindowSpriteInterface tree;
        VWindow window;
        tree.CreateImage(kImageFormatRGB, 24, 250, 32, 0);
        tree.SetVisible(true);
        auto* bar = new VScrollBarSprite(faces);
        ASSERT_EQ(bar->CreateScrollBar(fixture.style), nullptr);
        bar->SetPosition(4, 0);
        bar->SetVisible(true);
        tree.AddControl(VWideString(u"bar"), bar);
        bar->SetRange(100);
        tree.EnableCommandQueue(true);
        window.AttachInterface(&tree);
        ASSERT_EQ(window.Create("scroll", 0, 0, 0, 0, 24, 250), nullptr);
        platform::ShowWindow(window.GetHandle(), 1);
        PumpMessages();

        // The next arrow held for 1250 ms in ticks of 250: one repeat at 1200, one step on release.
        platform::headless::Mouse(window.GetHandle(), platform::WM_LBUTTONDOWN, 9, 239);
        PumpMessages();
        for (int tick = 0; tick < 5; ++tick) {
            platform::AdvanceVirtualClock(250);
            window.SendMessage(platform::WM_TIMER, kSpriteTimerId, 0);
        }
        platform::headless::Mouse(window.GetHandle(), platform::WM_LBUTTONUP, 9, 239);
        platform::headless::Wheel(window.GetHandle(), 9, 100, -120);
        PumpMessages();
        EXPECT_EQ(bar->GetPos(), 96);
        const struct {
            std::int32_t notification, parameter;
        } queued[] = {{kScrollArrowStep, 32}, {kScrollArrowStep, 64}, {kScrollWheel, 96}};
        for (const auto& q : queued) {
            VWndSpriteCmd command;
            ASSERT_EQ(tree.GetCommand(&command, 0, true), 0);
            EXPECT_EQ(command.strFullID.Compare(u"bar"), 0);
            EXPECT_EQ(command.nNotification, q.notification);
            EXPECT_EQ(command.nParameter, q.parameter);
        }

        WindowPicture picture;
        ASSERT_TRUE(picture.Read(window.GetHandle()));
        ASSERT_EQ(picture.width, 24);
        // The bar lies at x 4 to 13; position 96 puts the thumb (bar x 1 to 8) at rows
        // 12 + 96 · 200 / 100 = 204 to 223; the released next arrow keeps the focus.
        const struct {
            std::int32_t x, y;
            std::uint32_t colour;
        } cases[] = {
            {3, 100, 0u},
            {14, 100, 0u},
            {4, 0, Mark(kStateNormal) & 0xFFFFFFu},
            {13, 9, Mark(kStateNormal) & 0xFFFFFFu},
            {9, 239, Mark(kStateFocus) & 0xFFFFFFu},
            {5, 100, 0x100000u},
            {4, 210, 0x100000u},
            {5, 203, 0x100000u},
            {5, 204, 0x200000u},
            {12, 223, 0x200000u},
            {13, 210, 0x100000u},
            {12, 224, 0x100000u},
            {9, 233, 0x100000u},
        };
        for (const auto& c : cases) EXPECT_EQ(picture.At(c.x, c.y), c.colour) << c.x << "," << c.y;
        EXPECT_EQ(picture.Hash(), 5275036591763686937u);
        window.Destroy();
        PumpMessages();
    }
    platform::UseRealClock();
}
