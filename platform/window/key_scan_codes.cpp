/*
 * Translates virtual keys to set-1 scan codes and tells which keys count as extended. Both
 * functions are pure lookups over constant tables, so they share no changing state and need no
 * order of calls. Some keys have the same scan code, and then only both answers together tell them
 * apart: VK_HOME and numpad 7 both give 0x47, but only VK_HOME is extended.
 */
#include "platform/virtual_keys.h"
#include "platform/window/window_backend.h"

namespace platform {

namespace {

struct KeyScan {
    std::uint32_t key;
    std::uint32_t scan;
};

// The Japanese keyboard's set-1 scan codes of the keys that are not letters or digits.
constexpr KeyScan kScanCodes[] = {
    {VK_ESCAPE, 0x01},  {VK_BACK, 0x0E},      {VK_TAB, 0x0F},        {VK_RETURN, 0x1C},
    {VK_CONTROL, 0x1D}, {VK_SHIFT, 0x2A},     {VK_MENU, 0x38},       {VK_SPACE, 0x39},
    {VK_CAPITAL, 0x3A}, {VK_OEM_MINUS, 0x0C}, {VK_OEM_7, 0x0D},      {VK_OEM_3, 0x1A},
    {VK_OEM_4, 0x1B},   {VK_OEM_PLUS, 0x27},  {VK_OEM_1, 0x28},      {VK_OEM_AUTO, 0x29},
    {VK_OEM_6, 0x2B},   {VK_OEM_COMMA, 0x33}, {VK_OEM_PERIOD, 0x34}, {VK_OEM_2, 0x35},
    {VK_OEM_102, 0x73}, {VK_KANA, 0x70},      {VK_CONVERT, 0x79},    {VK_NONCONVERT, 0x7B},
    {VK_OEM_5, 0x7D},   {VK_MULTIPLY, 0x37},  {VK_SUBTRACT, 0x4A},   {VK_ADD, 0x4E},
    {VK_DECIMAL, 0x53}, {VK_NUMLOCK, 0x45},   {VK_SCROLL, 0x46},     {VK_HOME, 0x47},
    {VK_UP, 0x48},      {VK_PRIOR, 0x49},     {VK_LEFT, 0x4B},       {VK_RIGHT, 0x4D},
    {VK_END, 0x4F},     {VK_DOWN, 0x50},      {VK_NEXT, 0x51},       {VK_INSERT, 0x52},
    {VK_DELETE, 0x53},  {VK_DIVIDE, 0x35},    {VK_LWIN, 0x5B},       {VK_RWIN, 0x5C},
    {VK_APPS, 0x5D},
};

// Letters by their row of the keyboard, A to Z.
constexpr std::uint8_t kLetterScanCodes[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                               0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                               0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// Indexed by the digit, 0 to 9; the keypad counts upwards from its bottom row, so the codes do not
// rise with the digits.
constexpr std::uint8_t kNumpadScanCodes[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};

}  // namespace

// Ranges are computed and the rest is searched in kScanCodes, where the first match wins. A key
// found nowhere gives 0.
std::uint32_t ScanCodeOfKey(std::uint32_t virtualKey) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') return kLetterScanCodes[virtualKey - 'A'];
    // The digit row starts at 1, so '5' gives 4 + 2 = 0x06; '0' lies after '9' and needs its own
    // line.
    if (virtualKey >= '1' && virtualKey <= '9') return virtualKey - '1' + 0x02;
    if (virtualKey == '0') return 0x0B;
    // F1 to F10 are consecutive, so F10 gives 9 + 0x3B = 0x44; F11 and F12 do not continue that
    // run.
    if (virtualKey >= VK_F1 && virtualKey <= VK_F1 + 9) return virtualKey - VK_F1 + 0x3B;
    if (virtualKey == VK_F1 + 10) return 0x57;
    if (virtualKey == VK_F1 + 11) return 0x58;
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD0 + 9)
        return kNumpadScanCodes[virtualKey - VK_NUMPAD0];
    for (const KeyScan& k : kScanCodes) {
        if (k.key == virtualKey) return k.scan;
    }
    return 0;
}

bool IsExtendedKey(std::uint32_t virtualKey) {
    switch (virtualKey) {
        case VK_INSERT:
        case VK_DELETE:
        case VK_HOME:
        case VK_END:
        case VK_PRIOR:
        case VK_NEXT:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
        case VK_DIVIDE:
        case VK_NUMLOCK:
        case VK_LWIN:
        case VK_RWIN:
        case VK_APPS:
        case VK_RCONTROL:
        case VK_RMENU:
            return true;
        default:
            return false;
    }
}

}  // namespace platform
