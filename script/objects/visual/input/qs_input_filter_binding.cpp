// Binding the filter to a display, the cursor in the bound window's coordinates, and the script's
// wait for the next event.
#include "graphics/window/window.h"
#include "platform/window.h"
#include "script/objects/visual/input/input_wait.h"
#include "script/objects/visual/input/qs_input_filter.h"
#include "script/runtime/vm/qs_context.h"
#include "sprite/window/window_sprite_interface.h"

namespace {

// The window sprite interface that feeds the filter, or null.
VWindowSpriteInterface* FeedingInterface(VInputFilter& filter) {
    return TZKDynamicCast<VWindowSpriteInterface>(filter.GetWindowInterface(), "VWindowSpriteInterface");
}

}  // namespace

std::int32_t VQSInputFilter::BindToDisplay(VWindowSpriteInterface* face, std::int32_t mode) {
    // The engine binds nothing to the window it is bound to already, also when the way differs.
    DetachWindow();
    if (mode == kAttachInterface) return AttachWindowInterface(face);
    face->AttachInputFilter(nullptr);
    return AttachWindow(face->GetWindow());
}

platform::Point VQSInputFilter::GetCursorPosition(bool bufferCoordinates) {
    platform::Point point{0, 0};
    platform::GetCursorPos(&point);
    VWindowSpriteInterface* face = bufferCoordinates ? FeedingInterface(*this) : nullptr;
    if (face != nullptr) {
        const ImagePoint buffer = face->ScreenToBuffer({point.x, point.y});
        return {buffer.x, buffer.y};
    }
    if (VWindow* window = GetWindow()) window->ScreenToClient(&point);
    return point;
}

bool VQSInputFilter::MoveCursorPosition(platform::Point point, bool bufferCoordinates) {
    VWindowSpriteInterface* face = bufferCoordinates ? FeedingInterface(*this) : nullptr;
    if (face != nullptr) {
        const ImagePoint screen = face->BufferToScreen({point.x, point.y});
        point = {screen.x, screen.y};
    } else if (VWindow* window = GetWindow()) {
        window->ClientToScreen(&point);
    }
    return platform::SetCursorPos(point.x, point.y);
}

int VQSInputFilter::WaitForEvent(VInputEvent* event, std::uint32_t timeoutMs, VQSContext* context) {
    QS_ASSERT(context != nullptr);
    return WaitForInputEvent(
        timeoutMs, [&](std::uint32_t milliseconds) { return GetInputEvent(event, milliseconds, false); },
        [&] { return context->GetState() == VQSContext::kRunning; });
}
