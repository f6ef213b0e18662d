// Popup menus: a short list of commands shown at a point of a window. The command that the user
// picks reaches the window as WM_COMMAND with the command in wParam's low word; a menu closed
// without a choice sends nothing. Showing a menu closes the one shown before.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window.h"

namespace platform {

struct MenuItem {
    std::string label;  // Shift-JIS; a tab separates the shortcut shown at the right
    std::uint32_t command = 0;
    bool enabled = true;
    bool operator==(const MenuItem&) const = default;
};

// False for no window or where the backend cannot show a menu (nothing will be chosen then).
bool TrackPopupMenu(WindowHandle window, const std::vector<MenuItem>& items, Point client);
// Closes the window's menu without a choice.
void ClosePopupMenu(WindowHandle window);

}  // namespace platform
