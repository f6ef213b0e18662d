/*
 * Turns an SDL scan code into a virtual key number. Letters, digits, F1 to F12 and keypad 1 to 9
 * run in the same order on both sides and are computed from their offset; the remaining keys come
 * from a table searched row by row. No state is kept between calls.
 */
#include "platform/sdl/key_map.h"

#include <SDL2/SDL_scancode.h>

#include "platform/virtual_keys.h"

namespace platform {

namespace {

struct ScancodeKey {
    SDL_Scancode scancode;
    std::uint32_t key;
};

// Each scan code stands here once, so the order of the rows does not matter. Several may share a
// key: both Shift keys give VK_SHIFT, and the keypad's Enter gives VK_RETURN, so callers cannot
// tell them apart. Keypad 0 needs a row because SDL numbers it after keypad 9.
constexpr ScancodeKey kKeys[] = {
    {SDL_SCANCODE_RETURN, VK_RETURN},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE},
    {SDL_SCANCODE_BACKSPACE, VK_BACK},
    {SDL_SCANCODE_TAB, VK_TAB},
    {SDL_SCANCODE_SPACE, VK_SPACE},
    {SDL_SCANCODE_MINUS, VK_OEM_MINUS},
    {SDL_SCANCODE_EQUALS, VK_OEM_7},        // ^ on the Japanese keyboard
    {SDL_SCANCODE_LEFTBRACKET, VK_OEM_3},   // @
    {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_4},  // [
    {SDL_SCANCODE_BACKSLASH, VK_OEM_6},     // ]
    {SDL_SCANCODE_NONUSHASH, VK_OEM_6},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_PLUS},  // ;
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_1},    // :
    {SDL_SCANCODE_GRAVE, VK_OEM_AUTO},      // 半角/全角
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD},
    {SDL_SCANCODE_SLASH, VK_OEM_2},
    {SDL_SCANCODE_INTERNATIONAL1, VK_OEM_102},  // ろ
    {SDL_SCANCODE_INTERNATIONAL2, VK_KANA},     // カタカナ/ひらがな
    {SDL_SCANCODE_INTERNATIONAL3, VK_OEM_5},    // ¥
    {SDL_SCANCODE_INTERNATIONAL4, VK_CONVERT},
    {SDL_SCANCODE_INTERNATIONAL5, VK_NONCONVERT},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL},
    {SDL_SCANCODE_PAUSE, VK_PAUSE},
    {SDL_SCANCODE_INSERT, VK_INSERT},
    {SDL_SCANCODE_HOME, VK_HOME},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR},
    {SDL_SCANCODE_DELETE, VK_DELETE},
    {SDL_SCANCODE_END, VK_END},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT},
    {SDL_SCANCODE_RIGHT, VK_RIGHT},
    {SDL_SCANCODE_LEFT, VK_LEFT},
    {SDL_SCANCODE_DOWN, VK_DOWN},
    {SDL_SCANCODE_UP, VK_UP},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},
    {SDL_SCANCODE_KP_PLUS, VK_ADD},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0},
    {SDL_SCANCODE_APPLICATION, VK_APPS},
    {SDL_SCANCODE_LCTRL, VK_CONTROL},
    {SDL_SCANCODE_RCTRL, VK_CONTROL},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT},
    {SDL_SCANCODE_LALT, VK_MENU},
    {SDL_SCANCODE_RALT, VK_MENU},
    {SDL_SCANCODE_LGUI, VK_LWIN},
    {SDL_SCANCODE_RGUI, VK_RWIN},
};

}  // namespace

std::uint32_t VirtualKeyOfScancode(int scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        // The key of a letter is its capital ASCII code: SDL_SCANCODE_C lies 2 after A and gives
        // 'C'.
        return 'A' + static_cast<std::uint32_t>(scancode - SDL_SCANCODE_A);
    }
    // SDL counts the digit row 1 … 9, 0.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        return '1' + static_cast<std::uint32_t>(scancode - SDL_SCANCODE_1);
    }
    // Zero follows 9 in SDL's order, so the formula above would give ':' instead.
    if (scancode == SDL_SCANCODE_0) return '0';
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
        return VK_F1 + static_cast<std::uint32_t>(scancode - SDL_SCANCODE_F1);
    }
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) {
        // Keypad 5 lies 4 after keypad 1 and gives VK_NUMPAD0 + 5.
        return VK_NUMPAD0 + 1 + static_cast<std::uint32_t>(scancode - SDL_SCANCODE_KP_1);
    }
    // Numbers that are no scan code at all, negative ones included, match no row and end in 0.
    for (const ScancodeKey& k : kKeys) {
        if (k.scancode == scancode) return k.key;
    }
    return 0;
}

}  // namespace platform
