/*
 * Keeps one display mode as a record, applies it to the display and remembers in a flag whether
 * the display has to be put back. SelectDisplayMode or SetMode fills the record, ChangeDisplayMode
 * applies it and sets the flag, and RestoreDisplayMode, which the destructor also runs, acts only
 * while that flag is set. The static queries read the platform's state and touch no record.
 */
#include "graphics/gamewindow/display_mode.h"

#include "platform/window_messages.h"

VDisplayMode::~VDisplayMode() {
    RestoreDisplayMode();
}

bool VDisplayMode::GetMonitorInfo(const platform::Rect& rect, platform::MonitorInfo* info) {
    if (platform::GetMonitors().empty()) return false;
    *info = platform::MonitorFromRect(rect);
    return true;
}

int VDisplayMode::GetScreenBitsPerPixel() {
    return platform::GetDisplayMode().bitsPerPixel;
}

int VDisplayMode::GetDisplayFrequency() {
    return platform::GetDisplayMode().refreshRate;
}

VDisplayMode::VModeArray VDisplayMode::EnumDisplayModes(int width, int height, int bitsPerPixel,
                                                        int frequency) {
    VModeArray matching;
    for (const platform::DisplayMode& m : platform::EnumDisplayModes()) {
        if (m.width == width && m.height == height && (bitsPerPixel == 0 || m.bitsPerPixel == bitsPerPixel) &&
            (frequency == 0 || m.refreshRate == frequency)) {
            matching.push_back(m);
        }
    }
    return matching;
}

int VDisplayMode::SelectDisplayMode(int width, int height, int bitsPerPixel, int frequency) {
    const platform::DisplayMode current = platform::GetDisplayMode();
    const VModeArray matching =
        EnumDisplayModes(width, height, bitsPerPixel != 0 ? bitsPerPixel : current.bitsPerPixel,
                         frequency != 0 ? frequency : current.refreshRate);
    // Without a match the record keeps the mode it held before.
    if (matching.empty()) return 1;
    m_mode = matching.front();
    return 0;
}

int VDisplayMode::ChangeDisplayMode() {
    if (platform::ChangeDisplayMode(&m_mode) != platform::DISP_CHANGE_SUCCESSFUL) return 1;
    m_changed = true;
    return 0;
}

int VDisplayMode::RestoreDisplayMode() {
    if (!m_changed) return 0;
    // On failure the flag stays set, so a later call or the destructor tries again.
    if (platform::ChangeDisplayMode(nullptr) != platform::DISP_CHANGE_SUCCESSFUL) return 1;
    m_changed = false;
    return 0;
}
