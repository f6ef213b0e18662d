// Between the window layer and the backends that show its windows. The window layer keeps every
// window's state and calls a backend only to show it; a backend reports what the user did through
// the Deliver functions, which post the window messages to the owning threads. Backends are never
// called with the window layer's lock held, so they may deliver from inside a call.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/menu.h"
#include "platform/window.h"

namespace platform {

class WindowBackend {
public:
    virtual ~WindowBackend() = default;
    virtual const char* Name() const = 0;

    // The caption is UTF-8.
    virtual bool CreateWindow(WindowHandle window, const Rect& rect, const std::string& caption) = 0;
    virtual void DestroyWindow(WindowHandle window) = 0;
    virtual void ShowWindow(WindowHandle window, bool visible, bool activate) = 0;
    virtual void SetWindowRect(WindowHandle window, const Rect& rect) = 0;
    virtual void SetCaption(WindowHandle window, const std::string& caption) = 0;
    virtual bool SetFullScreen(WindowHandle window, bool fullScreen) = 0;
    // The window's shape (client coordinates); null: its whole rectangle.
    virtual void SetWindowShape(WindowHandle window, const std::vector<Rect>* region) = 0;
    // False where the display cannot blend the window with what lies behind it.
    virtual bool SetWindowOpacity(WindowHandle window, std::uint8_t alpha) = 0;
    // The icon's pixels, top row first (empty: none).
    virtual void SetWindowIcon(WindowHandle window, const std::vector<std::uint32_t>& pixels, int width,
                               int height) = 0;
    // Copies the dirty rectangle of a 32-bit picture of imageWidth × imageHeight into the window's
    // copy (pixels point at the dirty rectangle's top-left pixel, rows pitch bytes apart), then
    // shows its source rectangle in the destination rectangle. The dirty rectangle is the whole
    // picture whenever the size changed.
    virtual bool Present(WindowHandle window, int imageWidth, int imageHeight, const Rect& dirty,
                         const std::uint8_t* pixels, std::ptrdiff_t pitch, const Rect& source,
                         const Rect& destination) = 0;
    virtual bool ReadPixels(WindowHandle window, std::vector<std::uint32_t>* pixels, int* width,
                            int* height) = 0;

    virtual void SetCursorVisible(bool visible) = 0;
    virtual void SetSystemCursor(SystemCursor cursor) = 0;
    // Shows the picture cursor (pixels top row first); the handle names it until ForgetCursor.
    virtual void SetPictureCursor(CursorHandle cursor, const std::vector<std::uint32_t>& pixels, int width,
                                  int height, int hotX, int hotY) = 0;
    virtual void ForgetCursor(CursorHandle cursor) = 0;
    virtual void WarpCursor(const Point& screen) = 0;
    virtual void ClipCursor(const Rect* screen) = 0;
    // Keeps mouse events coming while a window holds the capture (0: none).
    virtual void CaptureMouse(WindowHandle window) = 0;

    virtual bool SetClipboardText(const std::u16string& text) = 0;
    virtual bool GetClipboardText(std::u16string* text) = 0;

    virtual void StartTextInput(WindowHandle window) = 0;
    virtual void StopTextInput(WindowHandle window) = 0;
    virtual void SetCompositionRect(WindowHandle window, const Rect& client) = 0;

    // Shows the window's popup menu at the client point; the choice is posted as WM_COMMAND.
    virtual bool ShowPopupMenu(WindowHandle window, const std::vector<MenuItem>& items,
                               const Point& client) = 0;
    virtual void ClosePopupMenu(WindowHandle window) = 0;

    // Caption and text are Shift-JIS; the result is an kId* answer.
    virtual int ShowMessageBox(const char* caption, const char* text, int buttons) = 0;

    virtual std::vector<DisplayMode> DisplayModes() = 0;
    virtual DisplayMode CurrentDisplayMode() = 0;
    virtual bool ChangeDisplayMode(const DisplayMode& mode) = 0;
    virtual std::vector<MonitorInfo> Monitors() = 0;

    virtual int JoystickCount() = 0;
    virtual bool GetJoystickState(int index, JoystickState* state) = 0;
    virtual bool GetJoystickCaps(int index, JoystickCaps* caps) = 0;
};

// The backend, started by the first call that needs one (never null: headless always starts). It
// lives until the process ends.
WindowBackend* ActiveWindowBackend();
// The backend when one has started, else null: for services that also work without one.
WindowBackend* StartedWindowBackend();

// What the user did, reported by a backend from any thread. Positions are client coordinates of
// the window; mouse messages go to the window holding the capture when there is one.
void DeliverMouse(WindowHandle window, std::uint32_t code, Point client);
void DeliverWheel(WindowHandle window, Point client, int delta);
void DeliverMouseLeave(WindowHandle window);
// A key went down or up; keys that type a control character (Backspace, Tab, Enter, Escape)
// also give WM_CHAR with it.
void DeliverKey(WindowHandle window, std::uint32_t virtualKey, std::uint32_t scanCode, bool extended,
                bool down);
// Typed or committed text: a committed composition ends it with its result string; then WM_CHAR
// for each UTF-16 unit.
void DeliverText(WindowHandle window, const std::u16string& text);
// The input method's composition; empty ends it. Ignored while text input is off for the window.
void DeliverComposition(WindowHandle window, const std::u16string& composition);
void DeliverActivation(WindowHandle window, bool active);
// The user asked to close the window: the system command SC_CLOSE.
void DeliverClose(WindowHandle window);
// The user moved or sized the window.
void DeliverWindowRect(WindowHandle window, const Rect& rect);
// The window's picture was lost and must be painted again.
void DeliverExposure(WindowHandle window);
// Joystick index changed its state: the window that captured it hears of it.
void DeliverJoystick(int index);

// The set-1 scan code of a virtual key (0 for keys without one), and whether it is one of the
// extended keys, for the key messages' lParam.
std::uint32_t ScanCodeOfKey(std::uint32_t virtualKey);
bool IsExtendedKey(std::uint32_t virtualKey);

// A message box without a display: caption and text on standard error, the negative answer.
int ShowMessageBoxOnStandardError(const char* caption, const char* text, int buttons);

// The backends of the table; null when one cannot start here (no display).
std::unique_ptr<WindowBackend> MakeHeadlessBackend();
std::unique_ptr<WindowBackend> MakeSdlBackend();

}  // namespace platform
