// Scan codes of SDL become the virtual keys of the Japanese keyboard's positions.
#include "platform/sdl/key_map.h"

#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include "platform/virtual_keys.h"

// SDL names scan codes by the US layout, so the expected key is often not the one in the name: the
// key right of P is "[" there but "@" on a Japanese keyboard, hence VK_OEM_3.
TEST(SdlKeyMap, KeysAreNamedByTheirPlaceOnTheJapaneseKeyboard) {
    using namespace platform;
    struct Case {
        SDL_Scancode scancode;
        std::uint32_t key;
    };
    // Runs of keys are checked at both ends. "0" needs its own row because SDL places it after
    // "9", while its virtual key lies before "1". The right-hand Shift and Alt give the codes
    // without a side, and keys without a counterpart give 0.
    const Case cases[] = {
        {SDL_SCANCODE_A, 'A'},
        {SDL_SCANCODE_Z, 'Z'},
        {SDL_SCANCODE_1, '1'},
        {SDL_SCANCODE_9, '9'},
        {SDL_SCANCODE_0, '0'},
        {SDL_SCANCODE_F1, VK_F1},
        {SDL_SCANCODE_F12, VK_F1 + 11},
        {SDL_SCANCODE_KP_0, VK_NUMPAD0},
        {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9},
        {SDL_SCANCODE_LEFTBRACKET, VK_OEM_3},  // @
        {SDL_SCANCODE_EQUALS, VK_OEM_7},       // ^
        {SDL_SCANCODE_APOSTROPHE, VK_OEM_1},   // :
        {SDL_SCANCODE_GRAVE, VK_OEM_AUTO},     // 半角/全角
        {SDL_SCANCODE_INTERNATIONAL1, VK_OEM_102},
        {SDL_SCANCODE_INTERNATIONAL2, VK_KANA},
        {SDL_SCANCODE_INTERNATIONAL3, VK_OEM_5},
        {SDL_SCANCODE_INTERNATIONAL4, VK_CONVERT},
        {SDL_SCANCODE_INTERNATIONAL5, VK_NONCONVERT},
        {SDL_SCANCODE_RSHIFT, VK_SHIFT},
        {SDL_SCANCODE_RALT, VK_MENU},
        {SDL_SCANCODE_KP_ENTER, VK_RETURN},
        {SDL_SCANCODE_UNKNOWN, 0},
        {SDL_SCANCODE_F13, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(VirtualKeyOfScancode(c.scancode), c.key) << c.scancode;
}
