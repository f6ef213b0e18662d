// Windows on the desktop (or off-screen, without a display): creation, geometry, caption and
// style, painting and presentation, and the input state that goes with them. A window is a
// message target owned by the thread that created it: its messages (window_messages.h) arrive in
// that thread's queue and its procedure runs there. Every call may come from any thread unless it
// says otherwise.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/message_queue.h"

namespace platform {

using WindowHandle = std::uintptr_t;

// Right and bottom are exclusive.
struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const Rect&) const = default;
};
struct Point {
    int x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

class Surface;
struct ImageView;

enum class SystemCursor { kArrow, kIBeam, kWait, kCross, kHand, kSizeAll, kSizeNS, kSizeWE, kNo };

// Icons: pictures that the window layer keeps under a handle (0: none).
using IconHandle = std::uintptr_t;

// Window classes: named records that the windows made with them share. A class decides whether
// its windows get double clicks (CS_DBLCLKS; otherwise a second press comes as a press), whether
// the close command closes them (not with CS_NOCLOSE), the cursor that the default handling shows
// in the client area, the colour that fills a new back image and the area that BeginPaint hands
// out, and the icon. A window made without a class gets double clicks, the arrow and black.
struct WindowClass {
    std::string name;  // compared without regard to ASCII case
    std::uint32_t style = 0;
    SystemCursor cursor = SystemCursor::kArrow;
    bool hasBackground = false;
    std::uint32_t background = 0xFF000000u;  // 0xAARRGGBB
    IconHandle icon = 0;
};
// False for an empty name or one that is taken.
bool RegisterWindowClass(const WindowClass& windowClass);
// False for an unknown name, or while windows of the class exist.
bool UnregisterWindowClass(const char* name);
bool GetWindowClass(const char* name, WindowClass* windowClass);
// Changes a registered class (found by its name); its windows follow.
bool ReplaceWindowClass(const WindowClass& windowClass);
// The class of the window; false when it has none or is no window.
bool GetClassOfWindow(WindowHandle window, WindowClass* windowClass);

// A copy of the picture (any depth of ImageView) as an icon; 0 when it holds nothing.
IconHandle CreateIcon(const ImageView& picture);
bool DestroyIcon(IconHandle icon);
// The icon's pixels, top row first, 0xAARRGGBB.
bool GetIconPixels(IconHandle icon, std::vector<std::uint32_t>* pixels, int* width, int* height);
// The icon that the window shows (WM_SETICON's default handling sets it); 0 for none.
IconHandle GetWindowIcon(WindowHandle window);

struct WindowDesc {
    const char* className = nullptr;  // null: no class
    const char* caption = "";         // Shift-JIS
    std::uint32_t style = 0;          // WS_*; WS_VISIBLE shows the window at once
    std::uint32_t exStyle = 0;
    // The window's place on the screen. Windows have no frame of their own here: the client area
    // is the whole window.
    int x = 0, y = 0, width = 0, height = 0;
};

// Makes the window on the calling thread and sends it WM_CREATE there; 0 when the backend cannot
// make it or WM_CREATE answers -1. The procedure gets every message of the window.
WindowHandle CreateWindow(const WindowDesc& desc, MessageProcedure procedure, void* user);
// Sends WM_DESTROY, ends the window's timers and paint requests and takes it off the screen.
// False when it is no window. Only the owning thread may destroy a window.
bool DestroyWindow(WindowHandle window);
bool IsWindow(WindowHandle window);

// SW_* command; the result is whether the window was visible before.
bool ShowWindow(WindowHandle window, int command);
bool IsWindowVisible(WindowHandle window);
// Moves and sizes the window (SWP_* flags); WM_MOVE and WM_SIZE are sent when they change.
bool SetWindowPos(WindowHandle window, int x, int y, int width, int height, std::uint32_t flags);
bool GetWindowRect(WindowHandle window, Rect* rect);
// Where the window is in the normal state (neither minimized, maximized nor full screen), and how
// it is shown now (SW_HIDE, SW_SHOWNORMAL, SW_SHOWMINIMIZED or SW_SHOWMAXIMIZED).
struct WindowPlacement {
    int showCommand = 0;
    Rect normal;
};
bool GetWindowPlacement(WindowHandle window, WindowPlacement* placement);
// Keeps the normal place (the window goes there when it is in the normal state) and shows the
// window with the command.
bool SetWindowPlacement(WindowHandle window, const WindowPlacement& placement);
// The window's shape: the union of the rectangles (client coordinates); null gives the window its
// whole rectangle back. False for no window.
bool SetWindowRegion(WindowHandle window, const std::vector<Rect>* region);
// False when the window has no shape of its own.
bool GetWindowRegion(WindowHandle window, std::vector<Rect>* region);
// The whole window's constant opacity, 255 opaque and 0 invisible. False for no window, or where
// the display cannot blend windows with what lies behind them (the window then stays opaque).
bool SetWindowOpacity(WindowHandle window, std::uint8_t alpha);
// The client area in its own coordinates: {0, 0, width, height}.
bool GetClientRect(WindowHandle window, Rect* rect);
bool ClientToScreen(WindowHandle window, Point* point);
bool ScreenToClient(WindowHandle window, Point* point);
// The caption is Shift-JIS.
bool SetWindowText(WindowHandle window, const char* caption);
std::string GetWindowText(WindowHandle window);
// A window of this program made with the class and showing the caption (both compared exactly), or
// 0 when there is none.
WindowHandle FindWindow(const char* className, const char* caption);
std::uint32_t GetWindowStyle(WindowHandle window);
std::uint32_t GetWindowExStyle(WindowHandle window);
// The old style; 0 for no window.
std::uint32_t SetWindowStyle(WindowHandle window, std::uint32_t style);
std::uint32_t SetWindowExStyle(WindowHandle window, std::uint32_t exStyle);
// Full screen over the window's monitor at the desktop's resolution (presentations scale).
bool SetWindowFullScreen(WindowHandle window, bool fullScreen);
// Brings a visible window to the front and activates it.
bool SetForegroundWindow(WindowHandle window);
bool EnableWindow(WindowHandle window, bool enable);
bool IsWindowEnabled(WindowHandle window);

// What a window does with a message that its procedure leaves alone: WM_CLOSE destroys the
// window, WM_SETCURSOR in the client area shows the arrow, the system commands to close, minimize,
// maximize and restore send WM_CLOSE or show the window so; everything else gives 0.
std::intptr_t DefWindowProc(const Message& message);

// Messages for the window, through its owning thread's queue.
bool PostMessage(WindowHandle window, std::uint32_t code, std::uintptr_t wParam, std::intptr_t lParam);
std::intptr_t SendMessage(WindowHandle window, std::uint32_t code, std::uintptr_t wParam,
                          std::intptr_t lParam);
bool SendMessageTimeout(WindowHandle window, std::uint32_t code, std::uintptr_t wParam, std::intptr_t lParam,
                        std::uint32_t timeoutMs, std::intptr_t* result);
// A timer of the window, delivered as WM_TIMER with the id; only on the owning thread.
bool SetWindowTimer(WindowHandle window, std::uintptr_t id, std::uint32_t periodMs);
bool KillWindowTimer(WindowHandle window, std::uintptr_t id);

// Painting. Invalidated rectangles add up into the update rectangle (the client area for null),
// and the window gets one WM_PAINT for them; BeginPaint hands the update rectangle over and
// clears it.
bool InvalidateRect(WindowHandle window, const Rect* rect);
bool ValidateRect(WindowHandle window, const Rect* rect);
// False when nothing waits to be painted.
bool GetUpdateRect(WindowHandle window, Rect* rect);
bool BeginPaint(WindowHandle window, Rect* paint);
// Dispatches WM_PAINT at once when the window has something to paint.
bool UpdateWindow(WindowHandle window);

// The window's back image: a 32-bit surface of the client area's size that the owning thread draws
// on between GetDC and ReleaseDC, and that reaches the screen through presentation when it is
// released (the changed rectangle, null for all of it). A new back image is filled with the class
// background; a resized one keeps what it held. Null for no window or another thread.
Surface* GetDC(WindowHandle window);
bool ReleaseDC(WindowHandle window, Surface* dc, const Rect* changed = nullptr);
// Moves the back image's pixels of the scroll rectangle (null: the client area) by dx, dy, inside
// the clip rectangle (null: the client area), and shows them; the uncovered strip (its bounding
// rectangle, in *uncovered) is invalidated when asked. False for no window.
bool ScrollWindow(WindowHandle window, int dx, int dy, const Rect* scroll, const Rect* clip, Rect* uncovered,
                  bool invalidate);

// Presentation: the image's source rectangle is shown in the destination rectangle of the client
// area, scaled to the nearest pixel. The window keeps a copy of the image; only its dirty
// rectangle (image coordinates) is copied in, the whole image when the copy is new or had another
// size. Pixels of 1, 4, 8 (palette), 16 (5-5-5), 24 and 32 bits are shown as 32-bit colour.
struct ImageView {
    const std::uint8_t* topRow = nullptr;  // the first byte of the picture's top row
    std::ptrdiff_t pitch = 0;              // bytes from one row to the next one down; may be negative
    int width = 0, height = 0, bitsPerPixel = 32;
    const std::uint32_t* palette = nullptr;
    int paletteCount = 0;
};
struct Presentation {
    ImageView image;
    Rect dirty;
    Rect source;
    Rect destination;
};
bool Present(WindowHandle window, const Presentation& presentation);
// What the window's client area shows, top row first, 0xAARRGGBB; false when it is no window.
bool ReadWindowPixels(WindowHandle window, std::vector<std::uint32_t>* pixels, int* width, int* height);

// Mouse capture: mouse messages go to the capturing window wherever the pointer is.
WindowHandle SetCapture(WindowHandle window);
bool ReleaseCapture();
WindowHandle GetCapture();
// The window with the keyboard focus, and the active window (0 when none).
WindowHandle GetFocus();
WindowHandle GetActiveWindow();

// Keys: bit 15 set while the key (VK_*) is down, bit 0 toggled by each press.
std::uint16_t GetKeyState(std::uint32_t virtualKey);

// The cursor. ShowCursor counts: the cursor shows while the count is 0 or more; the result is
// the new count.
int ShowCursor(bool show);
void SetSystemCursor(SystemCursor cursor);
SystemCursor GetSystemCursor();
// Cursors made from pictures, kept under a handle (0: none): a copy of the picture (any depth of
// ImageView) whose hot spot is the point at the pointer; 0 when it holds nothing or the hot spot
// lies outside it. SetCursor shows one until another or a system cursor is set; false for an
// unknown handle. GetCursor is the picture cursor shown, 0 while a system cursor shows. A destroyed
// cursor that was shown gives way to the arrow.
using CursorHandle = std::uintptr_t;
CursorHandle CreateCursor(const ImageView& picture, int hotX, int hotY);
bool DestroyCursor(CursorHandle cursor);
bool SetCursor(CursorHandle cursor);
CursorHandle GetCursor();
bool GetCursorPos(Point* screen);
bool SetCursorPos(int x, int y);
// Keeps the cursor inside the screen rectangle; null frees it.
bool ClipCursor(const Rect* screen);

// The clipboard's text (UTF-16).
bool SetClipboardText(const std::u16string& text);
bool GetClipboardText(std::u16string* text);

// Text input through the input method: while started for a window, typing sends WM_CHAR for each
// UTF-16 unit, and a composition sends WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION (GCS_COMPSTR;
// GCS_RESULTSTR when it is committed) and WM_IME_ENDCOMPOSITION. The rectangle tells the input
// method where its candidate list belongs (client coordinates).
bool StartTextInput(WindowHandle window);
bool StopTextInput(WindowHandle window);
bool SetCompositionRect(WindowHandle window, const Rect& rect);
// The strings of the window's current or last composition; false for no window.
bool GetCompositionString(WindowHandle window, std::u16string* text);
bool GetResultString(WindowHandle window, std::u16string* text);

// Display modes and monitors.
struct DisplayMode {
    int width = 0, height = 0, bitsPerPixel = 32, refreshRate = 60;
    bool operator==(const DisplayMode&) const = default;
};
struct MonitorInfo {
    Rect monitor;
    Rect work;
    bool primary = false;
};
std::vector<DisplayMode> EnumDisplayModes();
DisplayMode GetDisplayMode();
// DISP_CHANGE_*; null goes back to the mode the program started in. Every window gets
// WM_DISPLAYCHANGE after a change.
int ChangeDisplayMode(const DisplayMode* mode);
std::vector<MonitorInfo> GetMonitors();
// The monitor holding most of the rectangle, the primary one when none does.
MonitorInfo MonitorFromRect(const Rect& rect);

// Joysticks: axes 0 … 65535 (32767 at rest), buttons as bits, point-of-view hat in hundredths of
// a degree (0xFFFF centred).
struct JoystickState {
    std::uint32_t x = 32767, y = 32767, z = 32767, r = 32767, u = 32767, v = 32767;
    std::uint32_t buttons = 0;
    std::uint32_t pov = 0xFFFF;
    bool operator==(const JoystickState&) const = default;
};
struct JoystickCaps {
    int axes = 2;  // how many of x, y, z, r, u, v it has
    int buttons = 32;
    std::uint32_t minimum = 0, maximum = 65535;  // the range of every axis
    bool operator==(const JoystickCaps&) const = default;
};
int GetJoystickCount();
bool GetJoystickState(int index, JoystickState* state);
bool GetJoystickCaps(int index, JoystickCaps* caps);
// Joysticks 0 and 1 can be captured by a window: while captured, their changes reach it as
// MM_JOY1* (joystick 0) or MM_JOY2* (joystick 1) messages, a move when x, y or z moved by more
// than the threshold since the last move message, a button message for each button that went down
// or up. The messages carry the buttons held (wParam) and x, y (lParam, 16 bits each); a receiver
// reads the whole state with GetJoystickState. False for no window, no such joystick, or one that
// another window holds. A capture ends with ReleaseJoystick or with its window.
bool CaptureJoystick(WindowHandle window, int index);
bool SetJoystickThreshold(int index, std::uint32_t threshold);
bool ReleaseJoystick(int index);

// The backend behind all of this: "sdl" or "headless". Chosen at the first use: headless when
// QURELLO_HEADLESS=1 or when there is no display. Choosing one by name works only before any
// window exists; false for an unknown name or one that cannot start.
bool UseWindowBackend(const char* name);
const char* GetWindowBackendName();

}  // namespace platform
