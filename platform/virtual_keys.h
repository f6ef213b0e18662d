// Virtual key codes, the keyboard's names for keys whatever the layout, with the keys of the
// Japanese keyboard. Letters and digits are their capital ASCII codes ('A' … 'Z', '0' … '9').
#pragma once
#include <cstdint>

namespace platform {

constexpr std::uint32_t VK_LBUTTON = 0x01;
constexpr std::uint32_t VK_RBUTTON = 0x02;
constexpr std::uint32_t VK_MBUTTON = 0x04;
constexpr std::uint32_t VK_BACK = 0x08;
constexpr std::uint32_t VK_TAB = 0x09;
constexpr std::uint32_t VK_RETURN = 0x0D;
constexpr std::uint32_t VK_SHIFT = 0x10;
constexpr std::uint32_t VK_CONTROL = 0x11;
constexpr std::uint32_t VK_MENU = 0x12;  // Alt
constexpr std::uint32_t VK_PAUSE = 0x13;
constexpr std::uint32_t VK_CAPITAL = 0x14;
constexpr std::uint32_t VK_KANA = 0x15;  // カタカナ/ひらがな
constexpr std::uint32_t VK_KANJI = 0x19;
constexpr std::uint32_t VK_ESCAPE = 0x1B;
constexpr std::uint32_t VK_CONVERT = 0x1C;     // 変換
constexpr std::uint32_t VK_NONCONVERT = 0x1D;  // 無変換
constexpr std::uint32_t VK_SPACE = 0x20;
constexpr std::uint32_t VK_PRIOR = 0x21;
constexpr std::uint32_t VK_NEXT = 0x22;
constexpr std::uint32_t VK_END = 0x23;
constexpr std::uint32_t VK_HOME = 0x24;
constexpr std::uint32_t VK_LEFT = 0x25;
constexpr std::uint32_t VK_UP = 0x26;
constexpr std::uint32_t VK_RIGHT = 0x27;
constexpr std::uint32_t VK_DOWN = 0x28;
constexpr std::uint32_t VK_SNAPSHOT = 0x2C;
constexpr std::uint32_t VK_INSERT = 0x2D;
constexpr std::uint32_t VK_DELETE = 0x2E;
constexpr std::uint32_t VK_LWIN = 0x5B;
constexpr std::uint32_t VK_RWIN = 0x5C;
constexpr std::uint32_t VK_APPS = 0x5D;
constexpr std::uint32_t VK_NUMPAD0 = 0x60;  // through VK_NUMPAD9 = 0x69
constexpr std::uint32_t VK_MULTIPLY = 0x6A;
constexpr std::uint32_t VK_ADD = 0x6B;
constexpr std::uint32_t VK_SUBTRACT = 0x6D;
constexpr std::uint32_t VK_DECIMAL = 0x6E;
constexpr std::uint32_t VK_DIVIDE = 0x6F;
constexpr std::uint32_t VK_F1 = 0x70;  // through VK_F24 = 0x87
constexpr std::uint32_t VK_NUMLOCK = 0x90;
constexpr std::uint32_t VK_SCROLL = 0x91;
constexpr std::uint32_t VK_LSHIFT = 0xA0;
constexpr std::uint32_t VK_RSHIFT = 0xA1;
constexpr std::uint32_t VK_LCONTROL = 0xA2;
constexpr std::uint32_t VK_RCONTROL = 0xA3;
constexpr std::uint32_t VK_LMENU = 0xA4;
constexpr std::uint32_t VK_RMENU = 0xA5;
// The punctuation keys, named by where they lie on the Japanese keyboard.
constexpr std::uint32_t VK_OEM_1 = 0xBA;       // : *
constexpr std::uint32_t VK_OEM_PLUS = 0xBB;    // ; +
constexpr std::uint32_t VK_OEM_COMMA = 0xBC;   // , <
constexpr std::uint32_t VK_OEM_MINUS = 0xBD;   // - =
constexpr std::uint32_t VK_OEM_PERIOD = 0xBE;  // . >
constexpr std::uint32_t VK_OEM_2 = 0xBF;       // / ?
constexpr std::uint32_t VK_OEM_3 = 0xC0;       // @ `
constexpr std::uint32_t VK_OEM_4 = 0xDB;       // [ {
constexpr std::uint32_t VK_OEM_5 = 0xDC;       // ¥ |
constexpr std::uint32_t VK_OEM_6 = 0xDD;       // ] }
constexpr std::uint32_t VK_OEM_7 = 0xDE;       // ^ ~
constexpr std::uint32_t VK_OEM_102 = 0xE2;     // \ _ (ろ)
constexpr std::uint32_t VK_PROCESSKEY = 0xE5;  // a key taken by the input method
constexpr std::uint32_t VK_OEM_ATTN = 0xF0;    // 英数
constexpr std::uint32_t VK_OEM_COPY = 0xF2;    // カタカナ/ひらがな
constexpr std::uint32_t VK_OEM_AUTO = 0xF3;    // 半角/全角 (half width)
constexpr std::uint32_t VK_OEM_ENLW = 0xF4;    // 半角/全角 (full width)

}  // namespace platform
