// The input filter fed with messages directly and through the headless backend: mapping and
// chains, the queue, modifier keys, the wheel, the mouse as a joystick, virtual and physical
// joysticks, key messages sent back, and commands handed to the interface that feeds it.
#include "tests/graphics/input/input_filter_test.h"

#include <thread>

#include "platform/virtual_keys.h"

using namespace input_test;
using platform::WindowHandle;

namespace {

using InputFilter = FilteredWindow;

}  // namespace

TEST_F(InputFilter, AssignedPressesAreQueuedAndConsumedUnassignedOnesPassUntouched) {
    filter_.AddFilter(Key('A'), Stick(0, 5));
    filter_.AddFilter(Key('B'), Key('C'));
    filter_.AddFilter(Key('C'), Event(kInputDeviceCommand, 0, 0, u"fire"));
    filter_.AddFilter(Key('X'), Key('Y'));  // X -> Y -> X -> … never ends
    filter_.AddFilter(Key('Y'), Key('X'));
    struct Case {
        std::uint32_t message;
        std::uint32_t key;
        int consumed;
        std::vector<std::string> queued;
    };
    const Case cases[] = {
        {platform::WM_KEYDOWN, 'Q', 0, {}},                // no assignment: left alone
        {platform::WM_KEYDOWN, 'A', 1, {"2/0/5"}},         // assigned: queued and consumed
        {platform::WM_KEYUP, 'A', 1, {}},                  // releases are never queued
        {platform::WM_SYSKEYDOWN, 'B', 1, {"3/0/0fire"}},  // B -> C -> command: the chain's end
        {platform::WM_KEYDOWN, 'X', 1, {"0/0/89"}},        // a loop stops after 16 further steps
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Filter(c.message, c.key), c.consumed) << c.key;
        EXPECT_EQ(Queued(), c.queued) << c.key;
    }
    // Transparent: still queued, but the message passes on.
    filter_.SetFlags(kInputFilterTransparent);
    EXPECT_EQ(Filter(platform::WM_KEYDOWN, 'A'), 0);
    EXPECT_EQ(Queued(), (std::vector<std::string>{"2/0/5"}));
}

TEST_F(InputFilter, TheQueueKeepsTheNewestPressesWithinItsLimit) {
    filter_.AddFilter(Key('1'), Key('1' + 100));
    filter_.AddFilter(Key('2'), Key('2' + 100));
    filter_.AddFilter(Key('3'), Key('3' + 100));
    filter_.AddFilter(Key('4'), Key('4' + 100));
    struct Case {
        std::int32_t limit;
        std::vector<std::string> queued;
    };
    const Case cases[] = {
        {3, {"0/0/150", "0/0/151", "0/0/152"}}, {0, {}}, {-5, {}},  // a negative limit counts as none
    };
    for (const Case& c : cases) {
        filter_.FlushInputQueue(c.limit);
        for (std::uint32_t key : {'1', '2', '3', '4'}) Filter(platform::WM_KEYDOWN, key);
        EXPECT_EQ(Queued(), c.queued) << c.limit;
    }
}

TEST_F(InputFilter, WaitingForAnEventEndsOnATimeOutOrAMessage) {
    VInputEvent e;
    EXPECT_EQ(filter_.GetInputEvent(&e, 0, false), kInputFilterTimeout);
    // A message for the waiting thread ends a wait that includes messages.
    platform::PostThreadMessage(platform::CurrentThreadId(), 0, platform::WM_USER, 0, 0);
    EXPECT_EQ(filter_.GetInputEvent(&e, platform::kInfinite, true), kInputFilterTimeout);
    Pump();
    // An event added by another thread ends the wait with it.
    std::thread adder([this] { filter_.AddInputEvent(Key(7)); });
    EXPECT_EQ(filter_.GetInputEvent(&e, platform::kInfinite, false), 0);
    adder.join();
    EXPECT_EQ(Describe(e), "0/0/7");
}

TEST_F(InputFilter, ContextKeysCarryTheModifiersThatAreDown) {
    filter_.SetFlags(kInputFilterContextKey);
    filter_.AddFilter(Key(0x1041), Stick(0, 4));
    filter_.AddFilter(Key(platform::VK_SHIFT), Stick(0, 5));
    filter_.AddFilter(Key('A'), Stick(0, 6));
    platform::headless::Key(window_.GetHandle(), platform::VK_SHIFT, true);
    Pump();  // the shift key's own message went through the filter: its code stays plain
    EXPECT_EQ(filter_.GetShiftState(), kInputShiftDown);
    EXPECT_EQ(Queued(), (std::vector<std::string>{"2/0/5"}));
    Filter(platform::WM_KEYDOWN, 'A');
    platform::headless::Key(window_.GetHandle(), platform::VK_SHIFT, false);
    Pump();
    EXPECT_EQ(filter_.GetShiftState(), 0);
    Filter(platform::WM_KEYDOWN, 'A');
    EXPECT_EQ(Queued(), (std::vector<std::string>{"2/0/4", "2/0/6"}));
}

TEST_F(InputFilter, MouseButtonsTheWheelAndLeavingMapAsMouseEvents) {
    filter_.AddFilter(Event(kInputDeviceMouse, 0, kInputMouseLeft), Stick(1, 4));
    filter_.AddFilter(Event(kInputDeviceMouse, 0, kInputWheelTowardsUser), Stick(1, 1));
    filter_.AddFilter(Event(kInputDeviceMouse, 0, kInputMouseExtended), Stick(1, 7));
    struct Case {
        std::uint32_t message;
        std::uintptr_t wParam;
        int consumed;
        std::vector<std::string> queued;
        std::uint32_t pushed4, pushed1;  // press counts of stick 1's keys 4 and 1 afterwards
        bool holding4;
    };
    const Case cases[] = {
        {platform::WM_LBUTTONDOWN, 0, 1, {"2/1/4"}, 1, 0, true},
        {platform::WM_LBUTTONUP, 0, 1, {}, 1, 0, false},
        {platform::WM_LBUTTONDBLCLK, 0, 1, {"2/1/4"}, 2, 0, true},
        {platform::WM_MOUSELEAVE, 0, 1, {}, 2, 0, false},  // leaving lets the buttons go
        {platform::WM_RBUTTONDOWN, 0, 0, {}, 2, 0, false},
        {platform::WM_MOUSEWHEEL, platform::MakeWParam(0, -120), 1, {"2/1/1"}, 2, 1, false},
        {platform::WM_MOUSEWHEEL, platform::MakeWParam(0, 120), 1, {}, 2, 1, false},  // unassigned, still
                                                                                      // eaten
        {0x020B, 0, 1, {"2/1/7"}, 2, 1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Filter(c.message, c.wParam), c.consumed) << c.message;
        EXPECT_EQ(Queued(), c.queued) << c.message;
        EXPECT_EQ(filter_.GetJoyButtonPushed(4, 1), c.pushed4) << c.message;
        EXPECT_EQ(filter_.GetJoyButtonPushed(1, 1), c.pushed1) << c.message;
        EXPECT_EQ(filter_.IsJoyButtonPushing(4, 1), c.holding4) << c.message;
        EXPECT_FALSE(filter_.IsJoyButtonPushing(1, 1));  // the wheel presses and lets go at once
    }
}

TEST_F(InputFilter, LosingActivationLetsGoOfTheSticksButKeepsTheirCounts) {
    filter_.AddFilter(Key('Z'), Stick(0, kInputJoyLeft));
    filter_.AddFilter(Key('U'), Stick(1, kInputJoyUp));
    Filter(platform::WM_KEYDOWN, 'Z');
    Filter(platform::WM_KEYDOWN, 'U');
    float x = 0, y = 0, z = 1;
    filter_.GetStickPosition(&x, &y, &z, 1);
    EXPECT_EQ(y, -1.0f);
    EXPECT_EQ(z, 0.0f);
    for (std::uint32_t message : {platform::WM_ACTIVATE, platform::WM_KILLFOCUS}) {
        Filter(platform::WM_KEYDOWN, 'Z');
        EXPECT_EQ(Filter(message, platform::WA_INACTIVE), 0);
        EXPECT_FALSE(filter_.IsJoyButtonPushing(kInputJoyLeft, 0));
    }
    EXPECT_EQ(filter_.GetJoyButtonPushed(kInputJoyLeft, 0), 3u);
    filter_.GetStickPosition(&x, &y, &z, 1);
    EXPECT_EQ(y, 0.0f);
    // Flushing clears counts but not a held key; keys and rows out of range read as 0.
    Filter(platform::WM_KEYDOWN, 'Z');
    EXPECT_EQ(filter_.FlushJoyButtonPushed(0, 99), 1);
    EXPECT_EQ(filter_.GetJoyButtonPushed(kInputJoyLeft, 0), 0u);
    EXPECT_TRUE(filter_.IsJoyButtonPushing(kInputJoyLeft, 0));
    EXPECT_EQ(filter_.GetJoyButtonPushed(36, 0), 0u);
    EXPECT_EQ(filter_.GetJoyButtonPushed(kInputJoyLeft, 2), 0u);
    EXPECT_FALSE(filter_.IsJoyButtonPushing(-1, 0));
}

TEST_F(InputFilter, TheMouseAsAJoystickTurnsMovesIntoDirectionsAndHoldsTheCursor) {
    EXPECT_EQ(filter_.SetJoyMouse(320, 160, 0), 1);  // would never bring the cursor back
    EXPECT_EQ(filter_.SetJoyMouse(320, 160, -4), 1);
    EXPECT_EQ(filter_.GetFlags(), 0);
    EXPECT_EQ(Filter(platform::WM_MOUSEMOVE, 0, platform::MakeLParam(400, 100)), 0);
    ASSERT_EQ(filter_.SetJoyMouse(320, 160, 16), 0);
    for (std::int32_t key = 0; key < 4; ++key) filter_.AddFilter(Stick(0, key), Key(200 + key));
    // 40 right and 20 up of the base: two rights and one up; the cursor keeps the rest.
    EXPECT_EQ(Filter(platform::WM_MOUSEMOVE, 0, platform::MakeLParam(360, 140)), 1);
    EXPECT_EQ(Queued(), (std::vector<std::string>{"0/0/203", "0/0/203", "0/0/200"}));
    platform::Point cursor;
    ASSERT_TRUE(platform::GetCursorPos(&cursor));
    EXPECT_EQ(cursor, (platform::Point{100 + 320 + 8, 50 + 160 - 4}));
    // A small move makes nothing and leaves the cursor.
    EXPECT_EQ(Filter(platform::WM_MOUSEMOVE, 0, platform::MakeLParam(330, 150)), 1);
    EXPECT_TRUE(Queued().empty());
}

TEST_F(InputFilter, TheSticksMoveTheCursorOnTimerOne) {
    filter_.SetFlags(kInputFilterStickMouse);
    filter_.AddFilter(Key('D'), Stick(0, kInputJoyDown));
    filter_.AddFilter(Key('R'), Stick(1, kInputJoyRight));
    Filter(platform::WM_KEYDOWN, 'D');
    Filter(platform::WM_KEYDOWN, 'R');
    platform::SetCursorPos(500, 500);
    EXPECT_EQ(Filter(platform::WM_TIMER, 2), 0);  // another timer
    EXPECT_EQ(Filter(platform::WM_TIMER, 1), 0);
    platform::Point cursor;
    platform::GetCursorPos(&cursor);
    EXPECT_EQ(cursor, (platform::Point{502, 502}));
}

TEST_F(InputFilter, StickKeyPostsTheMappedKeyToTheWindow) {
    filter_.SetFlags(kInputFilterStickKey);
    filter_.AddFilter(Key('A'), Key('B'));
    platform::headless::Key(window_.GetHandle(), 'A', true);
    platform::headless::Key(window_.GetHandle(), 'A', false);
    // The filter eats A and hands B back: B has no assignment, so the interface sees it.
    const std::vector<std::uint32_t> seen = Pump();
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{platform::WM_KEYDOWN, platform::WM_KEYUP}));
    EXPECT_EQ(Queued(), (std::vector<std::string>{"0/0/66"}));
}

TEST_F(InputFilter, JoysticksArePolledOnTheirMessagesWithTheDeadZone) {
    // 0 … 65535: -0.2 is 26214, 0.0 is 32767.5 (32768 is just above it).
    platform::JoystickState rest, left, button3;
    rest.x = rest.y = 32768;
    left = rest;
    left.x = 26214;
    button3 = rest;
    button3.buttons = 1u << 3;
    filter_.DetachWindow();
    platform::headless::SetJoysticks({rest, rest});
    filter_.AttachWindow(&window_);  // begins on a live window: both joysticks are captured
    Pump();
    // Unassigned, the physical joystick drives the virtual one of its number; assigned, the
    // output does.
    filter_.AddFilter(Stick(1, 7), Stick(1, 8));
    struct Case {
        std::vector<platform::JoystickState> states;
        std::vector<std::string> queued;
        std::uint32_t leftPushes;
        bool leftHeld;
    };
    const Case cases[] = {
        {{left, rest}, {}, 1, true},
        {{left, rest}, {}, 1, true},   // no change: no message
        {{rest, rest}, {}, 1, false},  // the release
        {{rest, button3}, {"2/1/8"}, 1, false},
    };
    for (const Case& c : cases) {
        platform::headless::SetJoysticks(c.states);
        Pump();
        EXPECT_EQ(Queued(), c.queued);
        EXPECT_EQ(filter_.GetJoyButtonPushed(kInputJoyLeft, 0), c.leftPushes);
        EXPECT_EQ(filter_.IsJoyButtonPushing(kInputJoyLeft, 0), c.leftHeld);
    }
    EXPECT_EQ(filter_.GetJoyButtonPushed(7, 1), 0u);
    EXPECT_EQ(filter_.GetJoyButtonPushed(8, 1), 1u);
    // The joystick messages never reach the interface.
    platform::headless::SetJoysticks({left, rest});
    EXPECT_TRUE(Pump().empty());
    float x = 0, y = 1, z = 1;
    filter_.GetStickPosition(&x, &y, &z, 0);
    EXPECT_NEAR(x, -0.2f, 1e-4);
    EXPECT_NEAR(y, 0.0f, 1e-4);
    EXPECT_EQ(z, 0.0f);  // two axes only
    // Moves within the threshold (1% of the range: 327 either way) send nothing.
    platform::JoystickState nudged = left;
    nudged.x += 300;
    platform::headless::SetJoysticks({nudged, rest});
    EXPECT_TRUE(Pump().empty());
    filter_.GetStickPosition(&x, &y, &z, 0);
    EXPECT_NEAR(x, -0.2f, 1e-4);
    // Detaching lets another window capture them.
    filter_.DetachWindow();
    EXPECT_TRUE(platform::CaptureJoystick(window_.GetHandle(), 0));
    platform::ReleaseJoystick(0);
}

TEST_F(InputFilter, CommandsGoToTheFeedingInterfaceWhichTheWindowLeavesTheFilterTo) {
    VInputFilter fed;
    FeedingInterface feeder;
    window_.AttachInterface(&feeder);
    fed.FlushInputQueue(4);
    fed.AddFilter(Key('F'), Event(kInputDeviceCommand, 0, 0, u"jump"));
    fed.AttachWindowInterface(&feeder);
    EXPECT_EQ(fed.GetWindow(), &window_);
    EXPECT_EQ(fed.GetWindowInterface(), &feeder);
    EXPECT_EQ(window_.GetInputFilter(), &fed);  // filter_ was told it is detached
    EXPECT_EQ(filter_.GetWindow(), nullptr);
    platform::headless::Key(window_.GetHandle(), 'F', true);
    platform::headless::Key(window_.GetHandle(), 'F', false);
    Pump();
    // The window did not consume the key: the interface saw it and fed the filter once.
    EXPECT_EQ(feeder.seen, (std::vector<std::uint32_t>{platform::WM_KEYDOWN, platform::WM_KEYUP}));
    EXPECT_EQ(feeder.commands, (std::vector<std::string>{"jump"}));
    VInputEvent e;
    EXPECT_EQ(fed.GetInputEvent(&e, 0, false), 0);
    EXPECT_EQ(Describe(e), "3/0/0jump");
    fed.DetachWindow();
    EXPECT_EQ(feeder.filter_, nullptr);
    EXPECT_EQ(window_.GetInputFilter(), nullptr);
    window_.AttachInterface(&face_);
}

TEST_F(InputFilter, TheTableReplacesFindsAndListsAssignments) {
    filter_.AddFilter(Key('A'), Stick(0, 4));
    filter_.AddFilter(Key('A'), Stick(0, 5));  // replaces
    filter_.AddFilter(Key('B'), Stick(0, 5));
    filter_.AddFilter(Event(kInputDeviceMouse, 0, 1), Stick(0, 5));
    filter_.AddFilter(Key('C'), Stick(0, 6));
    EXPECT_EQ(filter_.GetFilterCount(), 4);
    VInputEvent out;
    ASSERT_TRUE(filter_.GetFilter(Key('A'), &out));
    EXPECT_EQ(Describe(out), "2/0/5");
    VInputFilter::VInputEventArray inputs;
    filter_.EnumFilterInputs(&inputs, Stick(0, 5));
    std::vector<std::string> listed;
    for (std::int32_t i = 0; i < inputs.GetCount(); ++i) listed.push_back(Describe(*inputs.GetAt(i)));
    EXPECT_EQ(listed, (std::vector<std::string>{"0/0/65", "0/0/66", "1/0/1"}));
    filter_.RemoveFilter(Key('A'));
    EXPECT_FALSE(filter_.GetFilter(Key('A'), &out));
    filter_.DeleteInputFilter();
    EXPECT_EQ(filter_.GetFilterCount(), 0);
    EXPECT_EQ(filter_.GetWindow(), nullptr);
}

TEST_F(InputFilter, TheVirtualStickCountIsCapped) {
    struct Case {
        std::int32_t asked, kept;
    };
    for (const Case& c : {Case{3, 3}, Case{0, 0}, Case{-2, 0}, Case{1000000, kInputFilterMaxSticks}}) {
        filter_.SetDeviceCount(c.asked);
        EXPECT_EQ(filter_.GetDeviceCount(), c.kept) << c.asked;
    }
}

TEST_F(InputFilter, BeginningFromAnotherThreadIsDoneOnTheWindowsThread) {
    filter_.AddFilter(Key('A'), Key('B'));
    Filter(platform::WM_KEYDOWN, 'A');
    std::thread other([this] { EXPECT_EQ(filter_.BeginFilter(), 0); });
    other.join();
    EXPECT_EQ(Queued().size(), 1u);  // not yet begun: the queue is still there
    Filter(platform::WM_KEYDOWN, 'A');
    Pump();  // the begin message empties the queue
    EXPECT_TRUE(Queued().empty());
    VInputFilter lone;
    EXPECT_EQ(lone.BeginFilter(), 1);
    EXPECT_EQ(Filter(platform::WM_KEYDOWN, 'A'), 1);
    MSG record{0, platform::WM_KEYDOWN, 'A', 0, 0, {0, 0}};
    EXPECT_EQ(lone.FilterMessage(&record), 0);  // without a window nothing is done
}

TEST(InputEventOrder, EventsOrderByDeviceNumberKeyAndCommand) {
    struct Case {
        VInputEvent a, b;
        int sign;
    };
    const Case cases[] = {
        {Key(500), Event(kInputDeviceMouse, 0, 1), -1},  // the device first
        {Stick(1, 0), Stick(0, 35), 1},                  // then the number
        {Stick(0, 3), Stick(0, 4), -1},                  // then the key
        {Event(kInputDeviceCommand, 0, 0, u"jump"), Event(kInputDeviceCommand, 0, 0, u"kick"), -1},
        {Event(kInputDeviceCommand, 0, 0, u"jump"), Event(kInputDeviceCommand, 0, 0, u"jump"), 0},
        {Event(kInputDeviceCommand, 0, 0, u""), Event(kInputDeviceCommand, 0, 0, u"a"), -1},
        {Key(-1), Key(0), -1},
    };
    for (const Case& c : cases) {
        const int order = VInputEventOrder::Compare(c.a, c.b);
        EXPECT_EQ((order > 0) - (order < 0), c.sign) << Describe(c.a) << " " << Describe(c.b);
        const int reverse = VInputEventOrder::Compare(c.b, c.a);
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign) << Describe(c.a) << " " << Describe(c.b);
    }
}

TEST_F(InputFilter, AChainFollowsEveryEditOfTheTable) {
    filter_.AddFilter(Key('A'), Key('B'));
    filter_.AddFilter(Key('B'), Key('C'));
    struct Step {
        void (*edit)(VInputFilter&);
        std::string queued;
    };
    const Step steps[] = {
        {[](VInputFilter&) {}, "0/0/67"},
        {[](VInputFilter& f) { f.AddFilter(Key('C'), Key('D')); }, "0/0/68"},  // longer
        {[](VInputFilter& f) { f.AddFilter(Key('B'), Key('E')); }, "0/0/69"},  // replaced
        {[](VInputFilter& f) { f.RemoveFilter(Key('B')); }, "0/0/66"},         // shorter
        {[](VInputFilter& f) { f.AddFilter(Key('B'), Key('A')); }, "0/0/66"},  // a loop: stops after 16
    };
    for (const Step& step : steps) {
        step.edit(filter_);
        Filter(platform::WM_KEYDOWN, 'A');
        EXPECT_EQ(Queued(), (std::vector<std::string>{step.queued}));
    }
}
