// The windows' normal places, their shapes and their opacity.
#include "platform/window/window_backend.h"
#include "platform/window/window_state.h"
#include "platform/window_messages.h"

namespace platform {

bool GetWindowPlacement(WindowHandle window, WindowPlacement* placement) {
    std::lock_guard<std::mutex> lock(detail::g_windowLock);
    const detail::WindowState* state = detail::FindWindowState(window);
    if (state == nullptr || placement == nullptr) return false;
    placement->normal = state->normal;
    // The order decides when several states hold: a hidden window reports SW_HIDE whatever its
    // style, and one with both WS_MINIMIZE and WS_MAXIMIZE reports SW_SHOWMINIMIZED.
    placement->showCommand = !state->visible                ? SW_HIDE
                             : (state->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED
                             : (state->style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED
                                                            : SW_SHOWNORMAL;
    return true;
}

bool SetWindowPlacement(WindowHandle window, const WindowPlacement& placement) {
    {
        std::lock_guard<std::mutex> lock(detail::g_windowLock);
        detail::WindowState* state = detail::FindWindowState(window);
        if (state == nullptr) return false;
        // Stored before showing, and kept even when the window ends up hidden, minimized or
        // maximized and is not moved below.
        state->normal = placement.normal;
    }
    ShowWindow(window, placement.showCommand);
    WindowPlacement now;
    // The resulting state is asked for, not the command: SW_RESTORE (9) differs from SW_SHOWNORMAL
    // (1) yet can leave the window normal. The lock must be free here, as GetWindowPlacement takes
    // it.
    if (GetWindowPlacement(window, &now) && now.showCommand == SW_SHOWNORMAL) {
        const Rect& r = placement.normal;
        // Edges become a position and a size: {100, 50, 500, 350} gives 400 by 300 at (100, 50).
        SetWindowPos(window, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER);
    }
    return true;
}

bool SetWindowRegion(WindowHandle window, const std::vector<Rect>* region) {
    {
        std::lock_guard<std::mutex> lock(detail::g_windowLock);
        detail::WindowState* state = detail::FindWindowState(window);
        if (state == nullptr) return false;
        // Null removes the shape, while an empty list is still a shape, one without rectangles.
        state->hasRegion = region != nullptr;
        state->region = region != nullptr ? *region : std::vector<Rect>{};
    }
    ActiveWindowBackend()->SetWindowShape(window, region);
    return true;
}

bool SetWindowOpacity(WindowHandle window, std::uint8_t alpha) {
    {
        std::lock_guard<std::mutex> lock(detail::g_windowLock);
        // Only the window's existence is checked; the alpha is not kept in its state.
        if (detail::FindWindowState(window) == nullptr) return false;
    }
    return ActiveWindowBackend()->SetWindowOpacity(window, alpha);
}

bool GetWindowRegion(WindowHandle window, std::vector<Rect>* region) {
    std::lock_guard<std::mutex> lock(detail::g_windowLock);
    const detail::WindowState* state = detail::FindWindowState(window);
    // False means either no such window or no shape, and the caller's list is then left untouched.
    if (state == nullptr || !state->hasRegion) return false;
    if (region != nullptr) *region = state->region;
    return true;
}

}  // namespace platform
