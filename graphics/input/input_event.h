// One input or output event of the input filter: a keyboard key, a mouse button or wheel turn, a
// joystick direction or button, or a named command.
#pragma once
#include <cstdint>

#include "foundation/core/text_compare.h"
#include "foundation/text/wide_string.h"

constexpr std::int32_t kInputDeviceKeyboard = 0;
constexpr std::int32_t kInputDeviceMouse = 1;
constexpr std::int32_t kInputDeviceJoystick = 2;
constexpr std::int32_t kInputDeviceCommand = 3;

// Key codes of the mouse.
constexpr std::int32_t kInputMouseLeft = 1;
constexpr std::int32_t kInputMouseRight = 2;
constexpr std::int32_t kInputMouseMiddle = 4;
constexpr std::int32_t kInputMouseExtended = 5;
constexpr std::int32_t kInputWheelTowardsUser = 38;
constexpr std::int32_t kInputWheelAwayFromUser = 40;

// Key codes of a joystick: the four directions, then button n at 4 + n.
constexpr std::int32_t kInputJoyUp = 0;
constexpr std::int32_t kInputJoyDown = 1;
constexpr std::int32_t kInputJoyLeft = 2;
constexpr std::int32_t kInputJoyRight = 3;
constexpr std::int32_t kInputJoyButton0 = 4;
constexpr std::int32_t kInputJoyKeyCount = 36;

struct VInputEvent {
    std::int32_t device = kInputDeviceKeyboard;
    std::int32_t deviceNumber = 0;
    std::int32_t keyCode = 0;
    VWideString command;  // may be empty
};

// Events order by device, then device number, then key code, then command text.
struct VInputEventOrder {
    // Inline: the table's searches make most of a message's cost.
    static int Compare(const VInputEvent& a, const VInputEvent& b) {
        if (a.device != b.device) return a.device < b.device ? -1 : 1;
        if (a.deviceNumber != b.deviceNumber) return a.deviceNumber < b.deviceNumber ? -1 : 1;
        if (a.keyCode != b.keyCode) return a.keyCode < b.keyCode ? -1 : 1;
        if (a.command.IsEmpty() && b.command.IsEmpty()) return 0;
        return CompareWideText(a.command.GetText(), b.command.GetText());
    }
    // False when the command text could not be copied.
    static bool Copy(VInputEvent& to, const VInputEvent& from);
};
