// A headless window with an input filter attached to it, and events made short.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/input/input_filter.h"
#include "graphics/input/input_window_interface.h"
#include "graphics/window/window.h"
#include "platform/headless.h"
#include "platform/message_queue.h"
#include "platform/window_messages.h"

namespace input_test {

// A command left out becomes empty text, as key, mouse and stick events need. Event(3, 0, 0,
// u"fire") reads back through Describe as "3/0/0fire".
inline VInputEvent Event(std::int32_t device, std::int32_t number, std::int32_t key,
                         const char16_t* command = u"") {
    VInputEvent event;
    event.device = device;
    event.deviceNumber = number;
    event.keyCode = key;
    event.command.AssignText(command);
    return event;
}
inline VInputEvent Key(std::int32_t key) {
    return Event(kInputDeviceKeyboard, 0, key);
}
// The stick number comes before the key, so Stick(1, 4) is key 4 of stick 1, described as "2/1/4".
inline VInputEvent Stick(std::int32_t number, std::int32_t key) {
    return Event(kInputDeviceJoystick, number, key);
}

// The command follows the key code without a separator. Each UTF-16 unit is cut to one char, so
// expected texts must stay within ASCII.
inline std::string Describe(const VInputEvent& e) {
    std::string text =
        std::to_string(e.device) + "/" + std::to_string(e.deviceNumber) + "/" + std::to_string(e.keyCode);
    for (std::int32_t i = 0; i < e.command.GetLength(); ++i) text += static_cast<char>(e.command.CharAt(i));
    return text;
}

// An interface that feeds the filter the way the window sprite interface does, and records the
// commands and messages that reach it.
class FeedingInterface : public VInputWindowInterface {
public:
    void AttachInputFilter(VInputFilter* filter) override { filter_ = filter; }
    void QueueCommand(const VWideString& fullId, std::int32_t, std::int32_t) override {
        std::string text;
        for (std::int32_t i = 0; i < fullId.GetLength(); ++i) text += static_cast<char>(fullId.CharAt(i));
        commands.push_back(text);
    }
    // The filter's answer is ignored: a message is recorded and handed to the base class even when
    // the filter consumed it. Feeding comes first, so a command it triggers is recorded before the
    // message is.
    std::intptr_t WindowProc(VWindow* window, std::uint32_t message, std::uintptr_t wParam,
                             std::intptr_t lParam) override {
        if (filter_ != nullptr) {
            MSG record{window->GetHandle(), message, wParam, lParam, 0, {0, 0}};
            filter_->FilterMessage(&record);
        }
        seen.push_back(message);
        return VWindowInterface::WindowProc(window, message, wParam, lParam);
    }
    // Not owned. While it is null, WindowProc records messages without filtering them.
    VInputFilter* filter_ = nullptr;
    std::vector<std::string> commands;
    std::vector<std::uint32_t> seen;
};

// A window with an interface that records what passes the filter, the filter attached directly.
class FilteredWindow : public ::testing::Test {
protected:
    // The joysticks are emptied before the filter is attached, so none left by another test can be
    // captured. The closing Pump throws away the messages of creation and attaching, and each test
    // starts with an empty record.
    void SetUp() override {
        ASSERT_TRUE(platform::UseWindowBackend("headless"));
        platform::headless::SetJoysticks({});
        window_.AttachInterface(&face_);
        ASSERT_EQ(window_.Create("filter", 0, 0, 100, 50, 640, 480), nullptr);
        filter_.FlushInputQueue(16);
        filter_.SetDeviceCount(2);
        filter_.AttachWindow(&window_);
        Pump();
    }
    // The filter lets go while the window still exists.
    void TearDown() override {
        filter_.DetachWindow();
        window_.Destroy();
        platform::headless::SetJoysticks({});
    }
    // Dispatches what waits for the window; the messages that reached the interface.
    std::vector<std::uint32_t> Pump() {
        platform::Message m;
        while (platform::PeekMessage(&m, {}, true)) platform::DispatchMessage(m);
        // Moving the record out also empties it, so the next Pump returns just the messages that
        // arrived since this one.
        return std::move(face_.seen);
    }
    // Calls the filter directly, bypassing the message queue and the interface, so nothing is
    // added to face_.seen. The result is 1 for a consumed message and 0 for one that passes on.
    int Filter(std::uint32_t message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) {
        MSG record{window_.GetHandle(), message, wParam, lParam, 0, {0, 0}};
        return filter_.FilterMessage(&record);
    }
    // Drains the queue: with a wait of 0 the loop ends as soon as no event is left, and a second
    // call sees only newer events.
    std::vector<std::string> Queued() {
        std::vector<std::string> events;
        VInputEvent e;
        while (filter_.GetInputEvent(&e, 0, false) == 0) events.push_back(Describe(e));
        return events;
    }

    // Members are destroyed in reverse order, so the interface outlives the window and the filter
    // that may point to it.
    FeedingInterface face_;
    VWindow window_;
    VInputFilter filter_;
};

}  // namespace input_test
