// The Window the filter is opened on: binding at once to an open display, or through the Window
// when its display opens; unbinding; and binding again after a saved context is loaded.
#include "script/objects/visual/input/qs_input_filter.h"
#include "script/objects/visual/window/qs_window.h"
#include "graphics/gamewindow/game_window.h"

namespace {

// Whether another filter is bound to the Window's open display or waits for it to open.
bool IsTakenByOther(VQSWindow* window, VInputFilter* filter) {
    VGameWindow* game = window->GetGameWindow();
    VWindowInputFilter* bound = game != nullptr ? game->GetInputFilter() : nullptr;
    VInputFilter* pending = window->GetPendingInputFilter();
    return (bound != nullptr && bound != filter) || (pending != nullptr && pending != filter);
}

}  // namespace

void VQSInputFilter::OnAttachWindow(VWindow* window) {
    // A Window that waited to bind the filter has done so.
    pendingOn_.DetachFromTarget();
    VInputFilter::OnAttachWindow(window);
}

void VQSInputFilter::LeavePendingWindow() {
    if (VQSWindow* window = VQSWindowCast(pendingOn_.GetTarget()))
        window->SetPendingInputFilter(nullptr, kClosed);
    pendingOn_.DetachFromTarget();
}

std::int32_t VQSInputFilter::OpenOnWindow(VQSObject* holder, VQSWindow* window, std::int32_t mode) {
    QS_ASSERT(window != nullptr && (mode == kAttachGameWindow || mode == kAttachInterface));
    LeavePendingWindow();
    attachMode_ = mode;
    if (holder != nullptr) window_.LinkTarget(holder, nullptr);
    if (VWindowSpriteInterface* face = window->GetWindowInterface()) return BindToDisplay(face, mode);
    // Until the display opens the filter sees no window at all.
    DetachWindow();
    window->SetPendingInputFilter(this, mode);
    pendingOn_.LinkTarget(window, nullptr);
    return 0;
}

std::int32_t VQSInputFilter::CloseFilter(bool forget) {
    LeavePendingWindow();
    if (forget) window_.DetachFromTarget();
    attachMode_ = kClosed;
    return DetachWindow();
}

TZKError VQSInputFilter::CommitAllReference(VQSValueServices* context) {
    if (TZKError error = window_.CommitAllReference(context)) return error;
    VQSWindow* window = VQSWindowCast(GetRealObject(window_.GetTarget()));
    if (window == nullptr) return nullptr;
    // A loaded context has let go of its earlier filters, so a filter bound or waiting there now is
    // live: the value loaded on its own (File.LoadObject) that only serves an assignment and is
    // then discarded must not take the Window over, or the Window would be left with no filter.
    if (IsTakenByOther(window, this)) {
        attachMode_ = kClosed;
        return nullptr;
    }
    if ((attachMode_ & kAttachInterface) != 0) {
        OpenOnWindow(nullptr, window, kAttachInterface);
    } else if ((attachMode_ & kAttachGameWindow) != 0) {
        OpenOnWindow(nullptr, window, kAttachGameWindow);
    }
    return nullptr;
}
