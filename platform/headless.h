// The headless window backend seen from tests and from machines without a display: windows keep
// their last presented frame in memory, input is whatever the caller injects (delivered exactly as
// a real backend delivers the user's input), the display modes and monitors are a list the
// caller may replace, the clipboard lives in memory and message boxes are recorded and answered.
// Every call does nothing (or gives false) while another backend runs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/menu.h"
#include "platform/window.h"

namespace platform::headless {

bool IsActive();

// Input as the user's. Positions are client coordinates of the window.
void Mouse(WindowHandle window, std::uint32_t code, int x, int y);
void Wheel(WindowHandle window, int x, int y, int delta);
void MouseLeave(WindowHandle window);
void Key(WindowHandle window, std::uint32_t virtualKey, bool down);
void Text(WindowHandle window, const std::u16string& text);
void Composition(WindowHandle window, const std::u16string& composition);
void Activate(WindowHandle window, bool active);
void Close(WindowHandle window);
// The user moved or sized the window.
void MoveWindowByUser(WindowHandle window, const Rect& rect);

// The fake hardware. At the start: one 1920 × 1080 monitor, the modes 640 × 480, 800 × 600,
// 1024 × 768, 1280 × 720 and 1920 × 1080 at 32 bits and 60 Hz, no joysticks.
void SetDisplay(const std::vector<DisplayMode>& modes, const DisplayMode& current,
                const std::vector<MonitorInfo>& monitors);
// The joysticks' states, each reported as a change (to the window that captured it); a joystick
// without capabilities in the list has the default ones.
void SetJoysticks(const std::vector<JoystickState>& joysticks, const std::vector<JoystickCaps>& caps = {});

struct RecordedMessageBox {
    std::string caption;  // Shift-JIS, as given
    std::string text;
    int buttons;
};
// The boxes shown so far, taken out of the record.
std::vector<RecordedMessageBox> TakeMessageBoxes();
// The answer of the next boxes; 0 gives the negative answer (and the box on standard error), as
// without a display.
void SetMessageBoxAnswer(int answer);

// The popup menu open in the window, as it was shown; false when none is open.
struct RecordedPopupMenu {
    std::vector<MenuItem> items;
    Point client;
};
bool GetPopupMenu(WindowHandle window, RecordedPopupMenu* menu);
// The user picks the command from the window's open menu: the menu closes and the window gets
// WM_COMMAND. False when no menu is open or its item with that command is missing or disabled.
bool ChoosePopupMenuItem(WindowHandle window, std::uint32_t command);

// What the program asked of the hardware.
bool IsTextInputOn(WindowHandle window);
Rect GetCompositionRect(WindowHandle window);
bool IsCursorVisible();
// The cursor shown: a picture cursor (its handle, copy and hot spot), or while picture is 0 the
// system's cursor.
struct ShownCursor {
    CursorHandle picture = 0;
    SystemCursor system = SystemCursor::kArrow;
    std::vector<std::uint32_t> pixels;  // top row first
    int width = 0, height = 0;
    Point hotSpot;
};
ShownCursor GetShownCursor();
bool IsFullScreen(WindowHandle window);
// The shape and the icon that the window shows; false when it shows none.
bool GetShownShape(WindowHandle window, std::vector<Rect>* shape);
// The window's constant opacity (255 opaque), or -1 for no window.
int GetShownOpacity(WindowHandle window);
bool GetShownIcon(WindowHandle window, std::vector<std::uint32_t>* pixels, int* width, int* height);

}  // namespace platform::headless
