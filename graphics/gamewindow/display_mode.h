// The display-mode record that a game window chooses and applies, and the monitor queries. The
// display keeps one list of modes (the primary monitor's); a mode changed here is given back when
// the record goes.
#pragma once
#include <vector>

#include "foundation/object/object.h"
#include "platform/window.h"

class VDisplayMode : public TZKObject {
    TZK_DECLARE_CLASS(VDisplayMode, TZKObject)
public:
    using VModeArray = std::vector<platform::DisplayMode>;

    VDisplayMode() = default;
    // Puts the previous mode back when this record changed it.
    ~VDisplayMode() override;
    VDisplayMode(const VDisplayMode&) = delete;
    VDisplayMode& operator=(const VDisplayMode&) = delete;

    // The monitor holding most of the rectangle (the primary one when none does); false when the
    // display reports no monitors.
    static bool GetMonitorInfo(const platform::Rect& rect, platform::MonitorInfo* info);
    static int GetScreenBitsPerPixel();
    // The current refresh rate, 0 when it cannot be read.
    static int GetDisplayFrequency();
    // Every mode of that size whose depth and rate match (0: any).
    static VModeArray EnumDisplayModes(int width, int height, int bitsPerPixel, int frequency);

    // The first matching mode (0 bits or frequency: the current ones) becomes the record: 0, or 1
    // when none matches.
    int SelectDisplayMode(int width, int height, int bitsPerPixel, int frequency);
    void SetMode(const platform::DisplayMode& mode) { m_mode = mode; }
    const platform::DisplayMode& GetMode() const { return m_mode; }
    // Applies the record to the display: 0, or 1 on failure.
    int ChangeDisplayMode();
    // Puts the previous mode back when changed: 0, or 1 on failure.
    int RestoreDisplayMode();
    bool IsModeChanged() const { return m_changed; }

private:
    platform::DisplayMode m_mode;
    bool m_changed = false;
};
