// The Window's sprite interface: the close box, the cursor and the refresh through the Window.
#include <string>

#include "graphics/window/window.h"
#include "platform/window_messages.h"
#include "script/runtime/environment/environment.h"
#include "script/objects/visual/window/qs_window.h"

namespace {

// The system's cursor numbers as controls ask for them, with the names a configuration gives
// them; any other number shows the arrow.
constexpr std::int32_t kCursorArrow = 32512;
struct CursorNumber {
    std::int32_t id;
    platform::SystemCursor cursor;
    const char16_t* name;
};
constexpr CursorNumber kCursorNumbers[] = {
    {kCursorArrow, platform::SystemCursor::kArrow, u"IDC_ARROW"},
    {32513, platform::SystemCursor::kIBeam, u"IDC_IBEAM"},
    {32514, platform::SystemCursor::kWait, u"IDC_WAIT"},
    {32515, platform::SystemCursor::kCross, u"IDC_CROSS"},
    {32649, platform::SystemCursor::kHand, u"IDC_HAND"},
    {32646, platform::SystemCursor::kSizeAll, u"IDC_SIZEALL"},
    {32645, platform::SystemCursor::kSizeNS, u"IDC_SIZENS"},
    {32644, platform::SystemCursor::kSizeWE, u"IDC_SIZEWE"},
    {32648, platform::SystemCursor::kNo, u"IDC_NO"},
};

const CursorNumber* FindCursorNumber(std::int32_t id) {
    for (const CursorNumber& known : kCursorNumbers) {
        if (known.id == id) return &known;
    }
    return nullptr;
}

// The cursor that the configuration registered for the number, under its decimal text or under
// the system's name of that number; 0 when there is none.
platform::CursorHandle ConfiguredCursor(const VQSEnvironment* environment, std::int32_t id) {
    if (environment == nullptr) return 0;
    std::u16string digits = id < 0 ? u"-" : u"";
    const std::string decimal = std::to_string(id < 0 ? -static_cast<std::int64_t>(id) : id);
    for (char digit : decimal) digits.push_back(static_cast<char16_t>(digit));
    void* cursor = environment->FindCursor(digits.c_str());
    const CursorNumber* known = FindCursorNumber(id);
    if (cursor == nullptr && known != nullptr) cursor = environment->FindCursor(known->name);
    return reinterpret_cast<platform::CursorHandle>(cursor);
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
    // The window is the root of its tree: the request ends here, with the configuration's cursor
    // for that number when it has one (a handle of the window layer, as its image loader gives
    // it), else with the system's cursor of that number.
    if (platform::SetCursor(ConfiguredCursor(owner_->environment_, cursorId))) return 0;
    const CursorNumber* known = FindCursorNumber(cursorId);
    platform::SetSystemCursor(known != nullptr ? known->cursor : platform::SystemCursor::kArrow);
    return 0;
}
