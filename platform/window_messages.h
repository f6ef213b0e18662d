// The codes of window messages, their parameters and the window constants that engine code above
// the platform layer works with, whichever backend shows the windows.
#pragma once
#include <cstdint>

#include "platform/message_queue.h"

namespace platform {

// Messages.
constexpr std::uint32_t WM_CREATE = 0x0001;  // lParam: 0; a result of -1 refuses the window
constexpr std::uint32_t WM_DESTROY = 0x0002;
constexpr std::uint32_t WM_MOVE = 0x0003;      // lParam: client origin on the screen
constexpr std::uint32_t WM_SIZE = 0x0005;      // wParam: SIZE_*; lParam: client width, height
constexpr std::uint32_t WM_ACTIVATE = 0x0006;  // wParam: WA_*
constexpr std::uint32_t WM_SETFOCUS = 0x0007;
constexpr std::uint32_t WM_KILLFOCUS = 0x0008;
constexpr std::uint32_t WM_ENABLE = 0x000A;
constexpr std::uint32_t WM_SETTEXT = 0x000C;
constexpr std::uint32_t WM_PAINT = kMessagePaint;
constexpr std::uint32_t WM_CLOSE = 0x0010;
constexpr std::uint32_t WM_QUIT = kMessageQuit;
constexpr std::uint32_t WM_ERASEBKGND = 0x0014;
constexpr std::uint32_t WM_SHOWWINDOW = 0x0018;  // wParam: shown
constexpr std::uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr std::uint32_t WM_SETCURSOR = 0x0020;  // lParam: hit test (low), mouse message (high)
constexpr std::uint32_t WM_DISPLAYCHANGE = 0x007E;
constexpr std::uint32_t WM_SETICON = 0x0080;  // wParam: ICON_BIG or ICON_SMALL; lParam: the IconHandle
constexpr std::uint32_t WM_NCCREATE = 0x0081;
constexpr std::uint32_t WM_KEYDOWN = 0x0100;
constexpr std::uint32_t WM_KEYUP = 0x0101;
constexpr std::uint32_t WM_CHAR = 0x0102;  // wParam: one UTF-16 unit
constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr std::uint32_t WM_SYSKEYUP = 0x0105;
constexpr std::uint32_t WM_SYSCHAR = 0x0106;
constexpr std::uint32_t WM_IME_STARTCOMPOSITION = 0x010D;
constexpr std::uint32_t WM_IME_ENDCOMPOSITION = 0x010E;
constexpr std::uint32_t WM_IME_COMPOSITION = 0x010F;  // lParam: GCS_* of the strings that changed
constexpr std::uint32_t WM_COMMAND = 0x0111;          // wParam: the command of a menu item (low word)
constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;       // wParam: SC_* (the low 4 bits are the system's)
constexpr std::uint32_t WM_TIMER = kMessageTimer;
constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;  // wParam: MK_*; lParam: client x, y (signed 16 bits)
constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
constexpr std::uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A;  // wParam: MK_* (low), delta (high); lParam: screen x, y
constexpr std::uint32_t WM_MOUSELEAVE = 0x02A3;
constexpr std::uint32_t WM_USER = kMessageUser;
constexpr std::uint32_t MM_JOY1MOVE = 0x03A0;  // lParam: x, y scaled to 16 bits; wParam: buttons held
constexpr std::uint32_t MM_JOY2MOVE = 0x03A1;
constexpr std::uint32_t MM_JOY1BUTTONDOWN = 0x03B5;
constexpr std::uint32_t MM_JOY2BUTTONDOWN = 0x03B6;
constexpr std::uint32_t MM_JOY1BUTTONUP = 0x03B7;
constexpr std::uint32_t MM_JOY2BUTTONUP = 0x03B8;

// Parameters.
constexpr std::uintptr_t WA_INACTIVE = 0;
constexpr std::uintptr_t WA_ACTIVE = 1;
constexpr std::uintptr_t SIZE_RESTORED = 0;
constexpr std::uintptr_t SIZE_MINIMIZED = 1;
constexpr std::uintptr_t SIZE_MAXIMIZED = 2;
constexpr std::uintptr_t MK_LBUTTON = 0x0001;
constexpr std::uintptr_t MK_RBUTTON = 0x0002;
constexpr std::uintptr_t MK_SHIFT = 0x0004;
constexpr std::uintptr_t MK_CONTROL = 0x0008;
constexpr std::uintptr_t MK_MBUTTON = 0x0010;
constexpr int WHEEL_DELTA = 120;
constexpr std::intptr_t HTCLIENT = 1;
constexpr std::uintptr_t ICON_SMALL = 0;
constexpr std::uintptr_t ICON_BIG = 1;
constexpr std::intptr_t GCS_COMPSTR = 0x0008;
constexpr std::intptr_t GCS_CURSORPOS = 0x0080;
constexpr std::intptr_t GCS_RESULTSTR = 0x0800;

// System commands: what the user asks of the window's frame.
constexpr std::uintptr_t SC_SIZE = 0xF000;
constexpr std::uintptr_t SC_MOVE = 0xF010;
constexpr std::uintptr_t SC_MINIMIZE = 0xF020;
constexpr std::uintptr_t SC_MAXIMIZE = 0xF030;
constexpr std::uintptr_t SC_CLOSE = 0xF060;
constexpr std::uintptr_t SC_MOUSEMENU = 0xF090;
constexpr std::uintptr_t SC_RESTORE = 0xF120;
constexpr std::uintptr_t SC_TASKLIST = 0xF130;
constexpr std::uintptr_t SC_SCREENSAVE = 0xF140;
constexpr std::uintptr_t SC_MONITORPOWER = 0xF170;

// Class styles.
constexpr std::uint32_t CS_DBLCLKS = 0x0008;
constexpr std::uint32_t CS_NOCLOSE = 0x0200;

// Window styles.
constexpr std::uint32_t WS_OVERLAPPED = 0x00000000;
constexpr std::uint32_t WS_POPUP = 0x80000000;
constexpr std::uint32_t WS_CHILD = 0x40000000;
constexpr std::uint32_t WS_MINIMIZE = 0x20000000;
constexpr std::uint32_t WS_VISIBLE = 0x10000000;
constexpr std::uint32_t WS_DISABLED = 0x08000000;
constexpr std::uint32_t WS_MAXIMIZE = 0x01000000;
constexpr std::uint32_t WS_CAPTION = 0x00C00000;
constexpr std::uint32_t WS_SYSMENU = 0x00080000;
constexpr std::uint32_t WS_THICKFRAME = 0x00040000;
constexpr std::uint32_t WS_MINIMIZEBOX = 0x00020000;
constexpr std::uint32_t WS_MAXIMIZEBOX = 0x00010000;
constexpr std::uint32_t WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr std::uint32_t WS_EX_TOPMOST = 0x00000008;
constexpr std::uint32_t WS_EX_LAYERED = 0x00080000;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// SetWindowPos flags.
constexpr std::uint32_t SWP_NOSIZE = 0x0001;
constexpr std::uint32_t SWP_NOMOVE = 0x0002;
constexpr std::uint32_t SWP_NOZORDER = 0x0004;
constexpr std::uint32_t SWP_NOACTIVATE = 0x0010;
constexpr std::uint32_t SWP_SHOWWINDOW = 0x0040;
constexpr std::uint32_t SWP_HIDEWINDOW = 0x0080;

// Display-mode change results.
constexpr int DISP_CHANGE_SUCCESSFUL = 0;
constexpr int DISP_CHANGE_FAILED = -1;
constexpr int DISP_CHANGE_BADMODE = -2;

// Packing of two 16-bit halves into a message parameter and back. Coordinates are signed.
constexpr std::intptr_t MakeLParam(int low, int high) {
    return static_cast<std::intptr_t>(static_cast<std::int32_t>((static_cast<std::uint32_t>(high) << 16) |
                                                                (static_cast<std::uint32_t>(low) & 0xFFFF)));
}
constexpr std::uintptr_t MakeWParam(int low, int high) {
    return static_cast<std::uint32_t>(MakeLParam(low, high));
}
constexpr std::uint32_t LoWord(std::uintptr_t value) {
    return static_cast<std::uint32_t>(value & 0xFFFF);
}
constexpr std::uint32_t HiWord(std::uintptr_t value) {
    return static_cast<std::uint32_t>((value >> 16) & 0xFFFF);
}
constexpr int GetXLParam(std::intptr_t lParam) {
    return static_cast<std::int16_t>(lParam & 0xFFFF);
}
constexpr int GetYLParam(std::intptr_t lParam) {
    return static_cast<std::int16_t>((lParam >> 16) & 0xFFFF);
}

// The lParam of a key message: repeat count (bits 0-15), scan code (16-23), extended key (24),
// Alt held (29), key down before (30), key being released (31).
constexpr std::intptr_t MakeKeyLParam(std::uint32_t repeat, std::uint32_t scanCode, bool extended, bool alt,
                                      bool wasDown, bool released) {
    const std::uint32_t bits = (repeat & 0xFFFF) | ((scanCode & 0xFF) << 16) | (extended ? 1u << 24 : 0u) |
                               (alt ? 1u << 29 : 0u) | (wasDown ? 1u << 30 : 0u) | (released ? 1u << 31 : 0u);
    return static_cast<std::intptr_t>(static_cast<std::int32_t>(bits));
}

}  // namespace platform
