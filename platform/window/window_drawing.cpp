// The windows' back images: drawn through device contexts, scrolled, and shown by presentation.
#include <algorithm>
#include <cstring>

#include "platform/window/window_state.h"

namespace platform {

namespace {

// The address of pixel (x, y), top-left origin, of a 32-bit surface whose rows lie bottom-up.
std::uint32_t* PixelAt(Surface* surface, int x, int y) {
    return reinterpret_cast<std::uint32_t*>(
               surface->Bits() + static_cast<std::ptrdiff_t>(surface->Height() - 1 - y) * surface->Stride()) +
           x;
}

// The window's back image at the client size (made or resized here, keeping what it held). Under
// the lock.
Surface* BackImage(detail::WindowState& state) {
    const int width = state.rect.Width(), height = state.rect.Height();
    if (width <= 0 || height <= 0) return nullptr;
    if (state.back && state.back->Width() == width && state.back->Height() == height) return state.back.get();
    std::shared_ptr<Surface> made(Surface::Create(width, height, 32));
    if (!made) return nullptr;
    const WindowClass* windowClass = detail::ClassOf(state);
    detail::FillSurface(
        made.get(), Rect{0, 0, width, height},
        windowClass != nullptr && windowClass->hasBackground ? windowClass->background : 0xFF000000u);
    if (state.back) {
        const int keepWidth = std::min(width, state.back->Width()),
                  keepHeight = std::min(height, state.back->Height());
        for (int y = 0; y < keepHeight; ++y) {
            std::memcpy(PixelAt(made.get(), 0, y), PixelAt(state.back.get(), 0, y),
                        static_cast<std::size_t>(keepWidth) * 4);
        }
    }
    state.back = std::move(made);
    return state.back.get();
}

// Shows the rectangle of the back image; false when there is none.
bool ShowBackImage(WindowHandle window, const std::shared_ptr<Surface>& back, const Rect& changed) {
    if (!back) return false;
    Presentation p;
    p.image.topRow = reinterpret_cast<const std::uint8_t*>(PixelAt(back.get(), 0, 0));
    p.image.pitch = -static_cast<std::ptrdiff_t>(back->Stride());
    p.image.width = back->Width();
    p.image.height = back->Height();
    p.source = Rect{0, 0, back->Width(), back->Height()};
    p.destination = p.source;
    p.dirty = detail::Intersect(changed, p.source);
    return Present(window, p);
}

}  // namespace

namespace detail {

void FillSurface(Surface* surface, const Rect& rect, std::uint32_t colour) {
    const Rect area = Intersect(rect, Rect{0, 0, surface->Width(), surface->Height()});
    for (int y = area.top; y < area.bottom; ++y) {
        std::fill(PixelAt(surface, area.left, y), PixelAt(surface, area.right, y), colour);
    }
}

}  // namespace detail

Surface* GetDC(WindowHandle window) {
    std::lock_guard<std::mutex> lock(detail::g_windowLock);
    detail::WindowState* state = detail::FindWindowState(window);
    if (state == nullptr || state->thread != CurrentThreadId()) return nullptr;
    return BackImage(*state);
}

bool ReleaseDC(WindowHandle window, Surface* dc, const Rect* changed) {
    std::shared_ptr<Surface> back;
    {
        std::lock_guard<std::mutex> lock(detail::g_windowLock);
        detail::WindowState* state = detail::FindWindowState(window);
        if (state == nullptr || dc == nullptr || state->back.get() != dc) return false;
        back = state->back;
    }
    return ShowBackImage(window, back, changed != nullptr ? *changed : Rect{0, 0, dc->Width(), dc->Height()});
}

bool ScrollWindow(WindowHandle window, int dx, int dy, const Rect* scroll, const Rect* clip, Rect* uncovered,
                  bool invalidate) {
    std::shared_ptr<Surface> back;
    Rect area, strip;
    {
        std::lock_guard<std::mutex> lock(detail::g_windowLock);
        detail::WindowState* state = detail::FindWindowState(window);
        if (state == nullptr) return false;
        Surface* surface = BackImage(*state);
        const Rect client{0, 0, state->rect.Width(), state->rect.Height()};
        area = detail::Intersect(detail::Intersect(scroll != nullptr ? *scroll : client, client),
                                 clip != nullptr ? detail::Intersect(*clip, client) : client);
        if (surface == nullptr || area.IsEmpty()) {
            if (uncovered != nullptr) *uncovered = Rect{};
            return true;
        }
        // The pixels that land inside the area come from inside it, moved by (dx, dy).
        const Rect target =
            detail::Intersect(area, Rect{area.left + dx, area.top + dy, area.right + dx, area.bottom + dy});
        const int width = target.Width();
        // Rows are copied in the order that never overwrites a row still to be read.
        for (int i = 0; i < target.Height() && width > 0; ++i) {
            const int y = dy > 0 ? target.bottom - 1 - i : target.top + i;
            std::memmove(PixelAt(surface, target.left, y), PixelAt(surface, target.left - dx, y - dy),
                         static_cast<std::size_t>(width) * 4);
        }
        // The uncovered strips: what the move left behind, as one bounding rectangle.
        strip = Rect{};
        const auto add = [&](const Rect& r) {
            if (r.IsEmpty()) return;
            strip = strip.IsEmpty() ? r : detail::Union(strip, r);
        };
        if (target.IsEmpty()) {
            add(area);
        } else {
            add(Rect{area.left, area.top, area.right, target.top});
            add(Rect{area.left, target.bottom, area.right, area.bottom});
            add(Rect{area.left, area.top, target.left, area.bottom});
            add(Rect{target.right, area.top, area.right, area.bottom});
        }
        back = state->back;
    }
    if (uncovered != nullptr) *uncovered = strip;
    ShowBackImage(window, back, area);
    if (invalidate && !strip.IsEmpty()) InvalidateRect(window, &strip);
    return true;
}

}  // namespace platform
