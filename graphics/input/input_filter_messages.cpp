// What the filter makes of its window's messages: key, button and wheel events, the mouse as a
// joystick, the cursor moved by the virtual sticks, and the captured joysticks' polling.
#include "graphics/input/input_filter.h"
#include "graphics/window/window.h"
#include "platform/virtual_keys.h"
#include "platform/window_messages.h"

namespace {

// A joystick axis leaves the middle beyond this part of its half range.
constexpr float kJoystickDeadZone = 0.125f;
// Pixels the cursor moves per held direction and tick of timer 1.
constexpr int kStickMouseStep = 2;
// The extended mouse buttons' messages.
constexpr std::uint32_t kXButtonDown = 0x020B;
constexpr std::uint32_t kXButtonUp = 0x020C;

// Ties a mouse message to the key and direction of its event. Both extended buttons share one key,
// as the filter does not look at which of them was used.
struct ButtonMessage {
    std::uint32_t message;
    std::int32_t key;
    bool pressed;
};
// A double click is a press too: windows here always get double clicks.
constexpr ButtonMessage kButtonMessages[] = {
    {platform::WM_LBUTTONDOWN, kInputMouseLeft, true},
    {platform::WM_LBUTTONDBLCLK, kInputMouseLeft, true},
    {platform::WM_LBUTTONUP, kInputMouseLeft, false},
    {platform::WM_RBUTTONDOWN, kInputMouseRight, true},
    {platform::WM_RBUTTONDBLCLK, kInputMouseRight, true},
    {platform::WM_RBUTTONUP, kInputMouseRight, false},
    {platform::WM_MBUTTONDOWN, kInputMouseMiddle, true},
    {platform::WM_MBUTTONDBLCLK, kInputMouseMiddle, true},
    {platform::WM_MBUTTONUP, kInputMouseMiddle, false},
    {kXButtonDown, kInputMouseExtended, true},
    {kXButtonUp, kInputMouseExtended, false},
};

// The keys whose state ReadShiftState collects. They refresh the modifier bits instead of carrying
// them.
bool IsModifierKey(std::uint32_t key) {
    return key == platform::VK_SHIFT || key == platform::VK_CONTROL || key == platform::VK_MENU ||
           key == platform::VK_CAPITAL;
}

}  // namespace

// Passes back whether the event had an assignment, which FilterMessage uses to decide if the
// message is consumed.
bool VInputFilter::QueueKey(std::int32_t device, std::int32_t deviceNumber, std::int32_t key, bool pressed) {
    VInputEvent event;
    event.device = device;
    event.deviceNumber = deviceNumber;
    event.keyCode = key;
    return QueueInputEvent(event, pressed);
}

// Returns 1 when the message was used up and 0 when it should go on to the window. Runs on the
// window's thread.
int VInputFilter::FilterMessage(MSG* message) {
    if (m_pWindow == nullptr) return 0;
    bool consumed = false;
    const std::uint32_t code = message->message;
    switch (code) {
        case platform::WM_CREATE:
            // Starts the filter for a window that was attached before its handle existed, when
            // OnAttachWindow could not do it.
            BeginFilter();
            break;
        case platform::WM_ACTIVATE:
            // Only the low word holds the activation state; the high word tells whether the window
            // is minimized.
            if (platform::LoWord(message->wParam) != platform::WA_INACTIVE) {
                if (m_flags & kInputFilterJoyMouse) PutCursorOnBase();
                m_shiftState = ReadShiftState();
            } else {
                // Once the window is inactive, the key releases go elsewhere. Without this the
                // virtual keys would stay held.
                ReleaseSticks();
                m_shiftState = 0;
            }
            break;
        case platform::WM_KILLFOCUS:
            ReleaseSticks();
            m_shiftState = 0;
            break;
        case platform::WM_KEYDOWN:
        case platform::WM_KEYUP:
        case platform::WM_SYSKEYDOWN:
        case platform::WM_SYSKEYUP: {
            auto key = static_cast<std::int32_t>(message->wParam);
            if (m_flags & kInputFilterContextKey) {
                // Modifier keys keep their plain code, so their own assignments do not depend on
                // which others are down. Other keys get the bits: A with Shift is 0x41 | 0x1000 =
                // 0x1041.
                if (IsModifierKey(static_cast<std::uint32_t>(message->wParam))) {
                    m_shiftState = ReadShiftState();
                } else {
                    key |= m_shiftState;
                }
            }
            // Keys pressed together with Alt arrive as the SYS messages and count like ordinary
            // ones.
            const bool pressed = code == platform::WM_KEYDOWN || code == platform::WM_SYSKEYDOWN;
            consumed = QueueKey(kInputDeviceKeyboard, 0, key, pressed);
            break;
        }
        case platform::WM_MOUSEWHEEL: {
            // The wheel distance is a signed 16-bit value, so the cast matters: 0xFF88 is -120,
            // towards the user, and not 65416.
            const std::int32_t key = static_cast<std::int16_t>(platform::HiWord(message->wParam)) < 0
                                         ? kInputWheelTowardsUser
                                         : kInputWheelAwayFromUser;
            // The wheel has no release message, so both halves are made here and no key stays
            // held. Each message gives one press whatever its distance, and is consumed even
            // without an assignment.
            QueueKey(kInputDeviceMouse, 0, key, true);
            QueueKey(kInputDeviceMouse, 0, key, false);
            consumed = true;
            break;
        }
        case platform::WM_MOUSEMOVE:
            if (m_flags & kInputFilterJoyMouse) {
                JoyMouse(platform::GetXLParam(message->lParam), platform::GetYLParam(message->lParam));
                consumed = true;
            }
            break;
        case platform::WM_MOUSELEAVE:
            // With the mouse captured the button release still reaches this window. Otherwise it
            // may happen outside, so the buttons are let go here.
            if (platform::GetCapture() != message->hwnd) {
                // Two separate calls, because joining them with || would skip the right button
                // whenever the left one had an assignment.
                const bool left = QueueKey(kInputDeviceMouse, 0, kInputMouseLeft, false);
                const bool right = QueueKey(kInputDeviceMouse, 0, kInputMouseRight, false);
                consumed = left || right;
            }
            break;
        case platform::WM_TIMER:
            // Moving the cursor causes mouse moves, which the joystick mouse would turn back into
            // directions, so the two are not run together.
            if (message->wParam == 1 && (m_flags & kInputFilterStickMouse) &&
                !(m_flags & kInputFilterJoyMouse)) {
                MoveCursorBySticks();
            }
            break;
        case platform::MM_JOY1MOVE:
        case platform::MM_JOY1BUTTONDOWN:
        case platform::MM_JOY1BUTTONUP:
            // Moves and button changes share one path, since PollJoysticks reads the whole state
            // and finds the differences itself.
            PollJoysticks(0);
            consumed = true;
            break;
        case platform::MM_JOY2MOVE:
        case platform::MM_JOY2BUTTONDOWN:
        case platform::MM_JOY2BUTTONUP:
            PollJoysticks(1);
            consumed = true;
            break;
        default:
            // The number is known only at run time, so it cannot be a case label.
            if (code == m_beginMessage) {
                BeginFilter();
                break;
            }
            for (const ButtonMessage& button : kButtonMessages) {
                if (button.message == code)
                    consumed = QueueKey(kInputDeviceMouse, 0, button.key, button.pressed);
            }
            break;
    }
    return consumed && !(m_flags & kInputFilterTransparent) ? 1 : 0;
}

std::int32_t VInputFilter::ReadShiftState() {
    std::int32_t state = 0;
    // GetKeyState tells in the high bit that a key is down and in the low bit that it is toggled,
    // hence the other mask for Caps Lock. It reflects the calling thread's input, so call this on
    // the window's thread.
    if (platform::GetKeyState(platform::VK_SHIFT) & 0x8000) state |= kInputShiftDown;
    if (platform::GetKeyState(platform::VK_CONTROL) & 0x8000) state |= kInputControlDown;
    if (platform::GetKeyState(platform::VK_MENU) & 0x8000) state |= kInputAltDown;
    if (platform::GetKeyState(platform::VK_CAPITAL) & 0x0001) state |= kInputCapsLockOn;
    return state;
}

void VInputFilter::PutCursorOnBase() {
    // The base is in client coordinates, while SetCursorPos wants screen coordinates;
    // ClientToScreen converts the point in place.
    platform::Point point{m_mouseBase[0], m_mouseBase[1]};
    if (m_pWindow->ClientToScreen(&point)) platform::SetCursorPos(point.x, point.y);
}

bool VInputFilter::JoyMouse(int x, int y) {
    // The threshold is positive (SetJoyMouse refuses others), so every loop ends.
    const std::int32_t threshold = m_mouseThreshold;
    // Each full threshold of distance from the base is one step. With base (320, 160) and
    // threshold 16, a move to (357, 150) gives dx 37 and dy -10: two steps right, none up, and 5
    // and -10 left over.
    int dx = x - m_mouseBase[0], dy = y - m_mouseBase[1];
    bool any = false;
    const auto step = [&](std::int32_t key) {
        // A step is a complete press and release, so it raises the press count but leaves no
        // direction held.
        QueueKey(kInputDeviceJoystick, 0, key, true);
        QueueKey(kInputDeviceJoystick, 0, key, false);
        any = true;
    };
    for (; dx >= threshold; dx -= threshold) step(kInputJoyRight);
    for (; dx <= -threshold; dx += threshold) step(kInputJoyLeft);
    for (; dy >= threshold; dy -= threshold) step(kInputJoyDown);
    for (; dy <= -threshold; dy += threshold) step(kInputJoyUp);
    if (!any) return false;
    // The cursor returns to the base plus the remainder, (325, 150) in that example, so slow
    // movement still adds up. The move message this causes lies below the threshold and makes no
    // further step.
    platform::Point point{m_mouseBase[0] + dx, m_mouseBase[1] + dy};
    if (m_pWindow->ClientToScreen(&point)) platform::SetCursorPos(point.x, point.y);
    return true;
}

void VInputFilter::MoveCursorBySticks() {
    int dx = 0, dy = 0;
    {
        platform::CriticalSectionGuard guard(m_lock);
        // Every stick adds its share: two sticks held right move the cursor 4 pixels per tick, and
        // opposite directions cancel.
        for (std::int32_t row = 0; row < m_sticks.GetCount(); ++row) {
            const std::uint32_t* words = m_sticks.GetAt(row)->words;
            if (words[kInputJoyUp] & kInputStickPressed) dy -= kStickMouseStep;
            if (words[kInputJoyDown] & kInputStickPressed) dy += kStickMouseStep;
            if (words[kInputJoyLeft] & kInputStickPressed) dx -= kStickMouseStep;
            if (words[kInputJoyRight] & kInputStickPressed) dx += kStickMouseStep;
        }
    }
    platform::Point cursor;
    if ((dx != 0 || dy != 0) && platform::GetCursorPos(&cursor))
        platform::SetCursorPos(cursor.x + dx, cursor.y + dy);
}

void VInputFilter::PollJoysticks(int joystick) {
    platform::JoystickState state;
    if (!platform::GetJoystickState(joystick, &state)) return;
    const platform::JoystickCaps& caps = m_joyCaps[joystick];
    // Falls back to 1 for an empty range, so that position does not divide by zero.
    const float range = caps.maximum > caps.minimum ? static_cast<float>(caps.maximum - caps.minimum) : 1.0f;
    const auto position = [&](std::uint32_t value) {
        // Scales the axis to -1 through 1: with limits 0 and 65535, 0 gives -1, 65535 gives 1 and
        // 40000 about 0.22, which is beyond the dead zone.
        return (static_cast<float>(value) - static_cast<float>(caps.minimum)) * 2.0f / range - 1.0f;
    };
    const float x = position(state.x), y = position(state.y);
    const float z = caps.axes >= 3 ? position(state.z) : 0.0f;
    {
        // GetStickPosition reads these three values from other threads, so they change together
        // under the lock.
        platform::CriticalSectionGuard guard(m_lock);
        m_joyPosition[joystick][0] = x;
        m_joyPosition[joystick][1] = y;
        m_joyPosition[joystick][2] = z;
    }
    bool held[kInputJoyKeyCount];
    held[kInputJoyUp] = y < -kJoystickDeadZone;
    held[kInputJoyDown] = y > kJoystickDeadZone;
    held[kInputJoyLeft] = x < -kJoystickDeadZone;
    held[kInputJoyRight] = x > kJoystickDeadZone;
    for (int button = 0; button < kInputJoyKeyCount - kInputJoyButton0; ++button) {
        held[kInputJoyButton0 + button] = (state.buttons >> button) & 1u;
    }
    for (std::int32_t key = 0; key < kInputJoyKeyCount; ++key) {
        // Only changes become events. A message repeated while a button stays down therefore does
        // not count as another press.
        if (static_cast<bool>(m_joyState[joystick][key]) == held[key]) continue;
        m_joyState[joystick][key] = held[key] ? 1 : 0;
        // The event goes through the key table like any other; without an assignment it acts on
        // the virtual stick of the same number, if there is one.
        QueueKey(kInputDeviceJoystick, joystick, key, held[key]);
    }
}
