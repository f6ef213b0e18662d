/*
 * Hands popup menus to the window backend: showing one needs an existing window and at least one
 * item, and closing without a started backend does nothing.
 */
#include "platform/menu.h"

#include "platform/window/window_backend.h"

namespace platform {

bool TrackPopupMenu(WindowHandle window, const std::vector<MenuItem>& items, Point client) {
    if (!IsWindow(window) || items.empty()) return false;
    return ActiveWindowBackend()->ShowPopupMenu(window, items, client);
}

void ClosePopupMenu(WindowHandle window) {
    if (WindowBackend* backend = StartedWindowBackend()) backend->ClosePopupMenu(window);
}

}  // namespace platform
