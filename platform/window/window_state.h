// What the window layer keeps of every window, shared by the files of the layer.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/surface.h"
#include "platform/thread.h"
#include "platform/window.h"

namespace platform::detail {

struct WindowState {
    ThreadId thread = 0;
    std::string caption;
    std::string className;  // empty: made without a class
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    Rect rect;
    Rect normal;  // the place in the normal state, neither minimized, maximized nor full screen
    bool visible = false;
    bool enabled = true;
    bool fullScreen = false;
    bool hasUpdate = false;
    Rect update;
    std::vector<std::uintptr_t> timers;
    int imageWidth = 0, imageHeight = 0;  // of the last presentation
    bool textInput = false;
    bool composing = false;
    std::u16string composition;
    std::u16string result;
    std::shared_ptr<Surface> back;  // drawn through GetDC; made when first asked for
    bool hasRegion = false;
    std::vector<Rect> region;
    IconHandle icon = 0;
};

// Guards the states and the layer's other globals.
extern std::mutex g_windowLock;
std::unordered_map<WindowHandle, WindowState>& WindowStates();
// Under the lock; null for no window.
WindowState* FindWindowState(WindowHandle window);

// Under the lock: the registered class of that name, or null.
WindowClass* FindWindowClass(const std::string& name);
// Under the lock: the window's class, or null when it has none.
WindowClass* ClassOf(const WindowState& state);

// Fills the rectangle (top-left origin, clipped to the surface) of a 32-bit surface.
void FillSurface(Surface* surface, const Rect& rect, std::uint32_t colour);
// Shows the window's icon: the old one, 0 for none.
IconHandle SetWindowIconOf(WindowHandle window, IconHandle icon);

// A copy of the picture as 32-bit colour, top row first; false when it holds nothing.
bool CopyPicture(const ImageView& picture, std::vector<std::uint32_t>* pixels, int* width, int* height);
// A system cursor was set: no picture cursor shows any more.
void ForgetShownCursor();

// Pixels of a picture's row as 32-bit colour (0xAARRGGBB), count of them from x.
void RowTo32(const ImageView& image, const std::uint8_t* row, int x, int count, std::uint32_t* out);

Rect Union(const Rect& a, const Rect& b);
Rect Intersect(const Rect& a, const Rect& b);

}  // namespace platform::detail
