// The Window's sprite interface: the close box, the cursor and the refresh through the Window.
#include "graphics/window/window.h"
#include "platform/window_messages.h"
#include "script/objects/visual/window/qs_window.h"

namespace {

// The system's cursor numbers as controls ask for them; any other number shows the arrow.
constexpr std::int32_t kCursorArrow = 32512;
struct CursorNumber {
    std::int32_t id;
    platform::SystemCursor cursor;
};
constexpr CursorNumber kCursorNumbers[] = {
    {32513, platform::SystemCursor::kIBeam},   {32514, platform::SystemCursor::kWait},
    {32515, platform::SystemCursor::kCross},   {32649, platform::SystemCursor::kHand},
    {32646, platform::SystemCursor::kSizeAll}, {32645, platform::SystemCursor::kSizeNS},
    {32644, platform::SystemCursor::kSizeWE},  {32648, platform::SystemCursor::kNo},
};

platform::SystemCursor SystemCursorOf(std::int32_t id) {
    for (const CursorNumber& known : kCursorNumbers) {
        if (known.id == id) return known.cursor;
    }
    return platform::SystemCursor::kArrow;
}

}  // namespace

VQSWindow::VInterface::~VInterface() {
    if (owner_ != nullptr) DetachSprite(owner_);
    ShowSystemCursor(true);
}

void VQSWindow::VInterface::Refresh() {
    // The Window's image is this interface's: the Window redraws it, and what this interface
    // recorded is drawn with it.
    if (owner_ != nullptr) owner_->Refresh();
    ClearDirtyRects();
}

void VQSWindow::VInterface::ShowSystemCursor(bool show) {
    if (cursorHidden_ != show) return;
    platform::ShowCursor(show);
    cursorHidden_ = !show;
}

std::intptr_t VQSWindow::VInterface::WindowProc(VWindow* window, std::uint32_t message, std::uintptr_t wParam,
                                                std::intptr_t lParam) {
    if (message == platform::WM_CLOSE) {
        // The script decides whether to end: the window stays open.
        Lock(platform::kInfinite);
        QueueCommand(VWideString(u"ID_APP_EXIT"), 0, 0);
        Unlock();
        return 0;
    }
    if (message != platform::WM_SETCURSOR)
        return VWindowSpriteInterface::WindowProc(window, message, wParam, lParam);
    if (owner_ == nullptr || !owner_->IsCursorShown()) {
        ShowSystemCursor(false);
        return 1;
    }
    ShowSystemCursor(true);
    if (platform::LoWord(static_cast<std::uintptr_t>(lParam)) != platform::HTCLIENT)
        return VWindowSpriteInterface::WindowProc(window, message, wParam, lParam);
    platform::Point cursor;
    platform::GetCursorPos(&cursor);
    window->ScreenToClient(&cursor);
    const ImagePoint p = ClientToBuffer({cursor.x, cursor.y});
    Lock(platform::kInfinite);
    const bool answered = OnSetCursor(p.x, p.y);
    Unlock();
    if (!answered) SetMouseCursor(kCursorArrow);
    return 1;
}

std::int32_t VQSWindow::VInterface::SetMouseCursor(std::int32_t cursorId) {
    if (owner_ == nullptr || !owner_->IsCursorShown())
        return VWindowSpriteInterface::SetMouseCursor(cursorId);
    // The window is the root of its tree: the request ends here with the system's cursor of that
    // number. Cursors that a configuration names cannot be shown here (the window layer offers the
    // system's cursors only).
    platform::SetSystemCursor(SystemCursorOf(cursorId));
    return 0;
}
