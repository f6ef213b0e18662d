/*
 * Keeps the map of window states and its lock, together with rectangle and pixel helpers that use
 * no shared state. The lookups do not lock: callers hold g_windowLock from the search until they
 * are done with the state. The mutex is not recursive, so a holder must not call a function that
 * takes it again.
 */
#include "platform/window/window_state.h"

#include <algorithm>

namespace platform::detail {

std::mutex g_windowLock;

std::unordered_map<WindowHandle, WindowState>& WindowStates() {
    // Lives until the process ends: window threads may still ask while static objects go.
    static auto* windows = new std::unordered_map<WindowHandle, WindowState>;
    return *windows;
}

// The pointer survives insertions into the map, but not the erasure of its window.
WindowState* FindWindowState(WindowHandle window) {
    auto it = WindowStates().find(window);
    return it == WindowStates().end() ? nullptr : &it->second;
}

Rect Union(const Rect& a, const Rect& b) {
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// Rectangles that do not meet give crossed edges, not zeros: spans 0 to 10 and 20 to 30 yield left
// 20, right 10.
Rect Intersect(const Rect& a, const Rect& b) {
    return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

// Pixels of the other depths as 32-bit colour, for one run of a row.
void RowTo32(const ImageView& image, const std::uint8_t* row, int x, int count, std::uint32_t* out) {
    for (int i = 0; i < count; ++i) {
        const std::uint32_t v =
            ReadPixel(row, static_cast<std::uint32_t>(x + i), static_cast<std::uint32_t>(image.bitsPerPixel));
        switch (image.bitsPerPixel) {
            case 16: {
                const std::uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
                // The top bits are repeated below, so 31 becomes 248 | 7 = 255 and 0 stays 0.
                out[i] =
                    0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) | (b << 3 | b >> 2);
                break;
            }
            case 24:
                out[i] = 0xFF000000u | v;
                break;
            case 1:
            case 4:
            case 8:
                // An index beyond the palette gives 0, which is fully transparent.
                out[i] = static_cast<int>(v) < image.paletteCount ? image.palette[v] : 0;
                break;
            default:
                out[i] = v;
        }
    }
}

}  // namespace platform::detail
