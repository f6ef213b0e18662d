// The InputFilter bound to an open display (a headless window with a window sprite interface): fed
// by the interface or taking the window's messages itself, rebound either way on the same window,
// and the cursor in buffer, client or screen coordinates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/window/window.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "script/objects/visual/input/qs_input_filter.h"
#include "sprite/window/window_sprite_interface.h"
#include "tests/support/message_pump.h"

namespace {

// Binds one filter to a headless window in either mode and checks which commands and cursor
// coordinates come out. The fixture chains a sprite interface, a window and a filter that turns
// the A key into the command "fire". A press travels through the window's messages into the
// filter's queue, and Commands drains that queue into strings. Because draining empties the queue,
// a later check sees just the presses made after it.
VInputEvent Event(std::int32_t device, std::int32_t key, const char16_t* command = u"") {
    VInputEvent event;
    event.device = device;
    event.keyCode = key;
    event.command.AssignText(command);
    return event;
}

// Reads with a wait of zero, so the loop ends at the first nonzero result instead of blocking once
// the queue is empty.
std::vector<std::u16string> Commands(VInputFilter& filter) {
    std::vector<std::u16string> commands;
    VInputEvent event;
    while (filter.GetInputEvent(&event, 0, false) == 0) commands.emplace_back(event.command.GetText());
    return commands;
}

class InputFilterDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        // The backend has to be selected before Create, which makes the window on it.
        ASSERT_TRUE(platform::UseWindowBackend("headless"));
        tree.CreateImage(kImageFormatRGB, 64, 48, 32, 0);
        tree.SetVisible(true);
        window.AttachInterface(&tree);
        ASSERT_EQ(window.Create("input", 0, 0, 0, 0, 64, 48), nullptr);
        platform::ShowWindow(window.GetHandle(), 1);
        // Handles the messages of creating and showing the window now, so that they don't mix with
        // the key presses of a test.
        PumpMessages();
        filter.AddFilter(Event(kInputDeviceKeyboard, 'A'), Event(kInputDeviceCommand, 0, u"fire"));
        // The argument is the new queue limit: up to here the queue is prepared, and the filter is
        // still unbound.
        filter.FlushInputQueue(8);
    }
    void TearDown() override {
        // The filter lets go of the window while its handle still exists; only then is the window
        // destroyed.
        filter.DetachWindow();
        window.Destroy();
        PumpMessages();
    }
    void Press(std::uint32_t key) {
        platform::headless::Key(window.GetHandle(), key, true);
        PumpMessages();
        platform::headless::Key(window.GetHandle(), key, false);
        PumpMessages();
    }

    // Members are destroyed in reverse order, filter, window, tree, so the interface outlives the
    // window it is attached to.
    VWindowSpriteInterface tree;
    VWindow window;
    VQSInputFilter filter;
};

TEST_F(InputFilterDisplay, EachWayOfBindingGetsEveryPressOnceAlsoWhenTheWayChanges) {
    struct Case {
        std::int32_t mode;
        VWindowInterface* feeder;
    };
    // The modes alternate without a detach between them: the first row binds an unbound filter,
    // the other three rebind over the opposite mode.
    const Case cases[] = {
        {VQSInputFilter::kAttachInterface, &tree},
        {VQSInputFilter::kAttachGameWindow, nullptr},
        {VQSInputFilter::kAttachInterface, &tree},
        {VQSInputFilter::kAttachGameWindow, nullptr},
    };
    for (const Case& c : cases) {
        filter.BindToDisplay(&tree, c.mode);
        EXPECT_EQ(filter.GetWindow(), &window) << c.mode;
        EXPECT_EQ(filter.GetWindowInterface(), c.feeder) << c.mode;
        Press('A');
        // One press and its release must give exactly one "fire". A former binding still at work
        // would add a second, a lost one would leave the list empty.
        EXPECT_EQ(Commands(filter), std::vector<std::u16string>{u"fire"}) << c.mode;
    }
}

TEST_F(InputFilterDisplay, TakingTheWindowsMessagesEndsTheFilterThatTheInterfaceFed) {
    VInputFilter other;
    other.AddFilter(Event(kInputDeviceKeyboard, 'A'), Event(kInputDeviceCommand, 0, u"other"));
    other.FlushInputQueue(8);
    other.AttachWindowInterface(&tree);
    Press('A');
    // Proves that the other filter was really fed, without which its empty queue at the end would
    // mean nothing.
    ASSERT_EQ(Commands(other), std::vector<std::u16string>{u"other"});

    filter.BindToDisplay(&tree, VQSInputFilter::kAttachGameWindow);
    Press('A');
    EXPECT_EQ(Commands(filter), std::vector<std::u16string>{u"fire"});
    EXPECT_TRUE(Commands(other).empty());
}

TEST_F(InputFilterDisplay, TheCursorIsInBufferClientOrScreenCoordinates) {
    // The buffer shown at twice its size: buffer coordinates are half the client ones.
    const ImagePoint origin{0, 0};
    const ImageSize shown{128, 96};
    tree.SetDisplayRect(&origin, &shown);
    // A client point: with the 64x48 image shown at 128x96 it is buffer point (20 * 64 / 128, 10 *
    // 48 / 96) = (10, 5).
    platform::Point screen{20, 10};
    window.ClientToScreen(&screen);
    ASSERT_TRUE(platform::SetCursorPos(screen.x, screen.y));
    struct Case {
        const char* what;
        std::int32_t mode;  // kClosed: unbound
        bool buffer;
        platform::Point expected;
    };
    const Case cases[] = {
        {"unbound: screen", VQSInputFilter::kClosed, true, screen},
        {"fed by the interface: buffer", VQSInputFilter::kAttachInterface, true, {10, 5}},
        {"fed by the interface, asked for the client area",
         VQSInputFilter::kAttachInterface,
         false,
         {20, 10}},
        {"on the game window: client", VQSInputFilter::kAttachGameWindow, true, {20, 10}},
    };
    for (const Case& c : cases) {
        if (c.mode == VQSInputFilter::kClosed) {
            filter.CloseFilter(true);
        } else {
            filter.BindToDisplay(&tree, c.mode);
        }
        const platform::Point cursor = filter.GetCursorPosition(c.buffer);
        EXPECT_EQ(cursor.x, c.expected.x) << c.what;
        EXPECT_EQ(cursor.y, c.expected.y) << c.what;
        // Moving there again leaves the cursor where it is.
        EXPECT_TRUE(filter.MoveCursorPosition(cursor, c.buffer));
        // Read from the platform, in screen coordinates, so the move must undo the conversion:
        // buffer (10, 5) has to land on the screen point of client (20, 10).
        platform::Point moved{};
        platform::GetCursorPos(&moved);
        EXPECT_EQ(moved.x, screen.x) << c.what;
        EXPECT_EQ(moved.y, screen.y) << c.what;
    }
}

}  // namespace
