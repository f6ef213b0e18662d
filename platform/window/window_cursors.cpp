// Cursors made from pictures.
#include <mutex>
#include <unordered_map>

#include "platform/window/window_backend.h"
#include "platform/window/window_state.h"

namespace platform {

namespace {

// The picture is kept here, so a cursor can be handed to the backend again on each SetCursor.
struct PictureCursor {
    std::vector<std::uint32_t> pixels;  // top row first
    int width = 0, height = 0;
    int hotX = 0, hotY = 0;
};

// Guards the cursors and the one shown; never held while a backend is called.
std::mutex g_cursorLock;
std::unordered_map<CursorHandle, PictureCursor>& Cursors() {
    static auto* cursors = new std::unordered_map<CursorHandle, PictureCursor>;
    return *cursors;
}
// Counting starts at 1 because 0 stands for failure in CreateCursor and for no picture cursor in
// GetCursor.
CursorHandle g_nextCursor = 1;
CursorHandle g_shownCursor = 0;

}  // namespace

void detail::ForgetShownCursor() {
    std::lock_guard<std::mutex> lock(g_cursorLock);
    g_shownCursor = 0;
}

CursorHandle CreateCursor(const ImageView& picture, int hotX, int hotY) {
    PictureCursor cursor;
    if (!detail::CopyPicture(picture, &cursor.pixels, &cursor.width, &cursor.height)) return 0;
    // The hot spot must be a pixel of the picture: a width of 32 admits hotX 0 to 31.
    if (hotX < 0 || hotY < 0 || hotX >= cursor.width || hotY >= cursor.height) return 0;
    cursor.hotX = hotX;
    cursor.hotY = hotY;
    std::lock_guard<std::mutex> lock(g_cursorLock);
    const CursorHandle handle = g_nextCursor++;
    Cursors()[handle] = std::move(cursor);
    return handle;
}

bool DestroyCursor(CursorHandle cursor) {
    bool wasShown;
    {
        std::lock_guard<std::mutex> lock(g_cursorLock);
        if (Cursors().erase(cursor) == 0) return false;
        // Compared under the same lock as the erase, so no SetCursor on another thread can slip
        // between the two.
        wasShown = g_shownCursor == cursor;
    }
    // A backend that has not started has nothing to forget, so none is started for this.
    if (WindowBackend* backend = StartedWindowBackend()) backend->ForgetCursor(cursor);
    if (wasShown) SetSystemCursor(SystemCursor::kArrow);
    return true;
}

bool SetCursor(CursorHandle cursor) {
    PictureCursor picture;
    {
        std::lock_guard<std::mutex> lock(g_cursorLock);
        const auto it = Cursors().find(cursor);
        if (it == Cursors().end()) return false;
        // The pixels are copied because the backend is called after unlocking, when another
        // thread's DestroyCursor may already have erased the map entry.
        picture = it->second;
        g_shownCursor = cursor;
    }
    ActiveWindowBackend()->SetPictureCursor(cursor, picture.pixels, picture.width, picture.height,
                                            picture.hotX, picture.hotY);
    return true;
}

CursorHandle GetCursor() {
    std::lock_guard<std::mutex> lock(g_cursorLock);
    return g_shownCursor;
}

}  // namespace platform
