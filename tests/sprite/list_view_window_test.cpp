// The list view in a window through the headless backend: clicks with Shift, keys and the wheel
// arrive as the user's input, its notifications are queued as commands under its ID, and the rows'
// states reach the window's pixels, checked at hand-computed points and kept as a golden hash.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/window/window.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/message_queue.h"
#include "platform/virtual_keys.h"
#include "platform/window_messages.h"
#include "sprite/window/window_sprite_interface.h"
#include "tests/sprite/list_view_support.h"
#include "tests/sprite/window_picture.h"

namespace {

using namespace list_view_test;

std::vector<Notification> TakeCommands(VWindowSpriteInterface& tree) {
    std::vector<Notification> taken;
    VWndSpriteCmd command;
    while (tree.GetCommand(&command, 0, true) == 0) {
        EXPECT_EQ(command.strFullID.Compare(u"files"), 0);
        taken.push_back({command.nNotification, command.nParameter});
    }
    return taken;
}

}  // namespace

TEST(ListViewWindow, InputReachesTheListAndItsRowsTheWindow) {
    ASSERT_TRUE(platform::UseWindowBackend("headless"));
    platform::UseVirtualClock(1000);
    const MonoGlyphs mono;
    {
        VWindowSpriteInterface tree;
        VWindow window;
        tree.CreateImage(kImageFormatRGB, 120, 80, 32, 0);
        tree.SetVisible(true);
        tree.EnableCommandQueue(true);
        // Six rows "a" to "f", four shown, at (10, 10) of the window.
        auto* list = new BoxList;
        ASSERT_EQ(list->Create(BoxStyle(100, 64, true)), 0);
        list->SetPosition(10, 10);
        list->SetVisible(true);
        for (std::int32_t i = 0; i < 6; ++i)
            list->InsertItem(VWideString(std::u16string(1, static_cast<char16_t>(u'a' + i)).c_str()), i, 0,
                             -1);
        tree.AddControl(VWideString(u"files"), list);
        window.AttachInterface(&tree);
        ASSERT_EQ(window.Create("list", 0, 0, 0, 0, 120, 80), nullptr);
        platform::ShowWindow(window.GetHandle(), 1);
        PumpMessages();
        const platform::WindowHandle h = window.GetHandle();

        platform::headless::Mouse(h, platform::WM_LBUTTONDOWN, 20, 10 + 16 + 4);  // row 1
        platform::headless::Mouse(h, platform::WM_LBUTTONUP, 20, 10 + 16 + 4);
        PumpMessages();
        EXPECT_EQ(TakeCommands(tree), (std::vector<Notification>{{0, 1}, {2, 1}}));
        EXPECT_EQ(tree.GetFocus(), list);
        platform::headless::Key(h, platform::VK_SHIFT, true);
        platform::headless::Mouse(h, platform::WM_LBUTTONDOWN, 20, 10 + 48 + 4);  // row 3
        platform::headless::Mouse(h, platform::WM_LBUTTONUP, 20, 10 + 48 + 4);
        platform::headless::Key(h, platform::VK_SHIFT, false);
        PumpMessages();
        EXPECT_EQ(TakeCommands(tree), (std::vector<Notification>{{0, 3}, {2, 3}}));
        EXPECT_EQ(list->GetSelectedCount(), 3);
        platform::headless::Key(h, platform::VK_DOWN, true);
        platform::headless::Key(h, platform::VK_DOWN, false);
        platform::headless::Key(h, platform::VK_SPACE, true);
        platform::headless::Key(h, platform::VK_SPACE, false);
        PumpMessages();
        EXPECT_EQ(TakeCommands(tree), (std::vector<Notification>{{0, 4}}));
        // Row 4 is the fifth: the list scrolled to keep it in view.
        EXPECT_EQ(list->GetHoverRow(), 4);
        EXPECT_EQ(list->GetVertScrollPos(), 1);
        platform::headless::Wheel(h, 20, 20, 120);
        PumpMessages();
        EXPECT_EQ(list->GetVertScrollPos(), 2);
        EXPECT_TRUE(TakeCommands(tree).empty());

        WindowPicture picture;
        ASSERT_TRUE(picture.Read(h));
        ASSERT_EQ(picture.width, 120);
        // Rows 2 and 3 at y 10 and 26 are plain again; row 4 at y 42 is selected and hovered, row 5
        // at 58 plain. Each letter is a 6 × 12 box from x 19.
        const struct {
            std::int32_t x, y;
            std::uint32_t colour;
        } cases[] = {
            {5, 5, 0u},
            {105, 12, kBack[0] & 0xFFFFFFu},
            {19, 10, kShown[0] & 0xFFFFFFu},
            {105, 41, kBack[0] & 0xFFFFFFu},
            {105, 42, kBack[3] & 0xFFFFFFu},
            {24, 53, kShown[3] & 0xFFFFFFu},
            {25, 53, kBack[3] & 0xFFFFFFu},
            {105, 57, kBack[3] & 0xFFFFFFu},
            {105, 58, kBack[0] & 0xFFFFFFu},
            {105, 74, 0u},
            {110, 40, 0u},
        };
        for (const auto& c : cases) EXPECT_EQ(picture.At(c.x, c.y), c.colour) << c.x << "," << c.y;
        // What the window got piece by piece is what the whole list draws at once.
        list->Invalidate(nullptr);
        list->Refresh();
        for (std::int32_t y = 0; y < 64; ++y)
            for (std::int32_t x = 0; x < 100; ++x)
                ASSERT_EQ(picture.At(10 + x, 10 + y), ImageGetPixel(list->GetImage(), x, y) & 0xFFFFFFu)
                    << x << "," << y;
        EXPECT_EQ(picture.Hash(), 14920293952091776173u);
        window.Destroy();
        PumpMessages();
    }
    platform::UseRealClock();
}
