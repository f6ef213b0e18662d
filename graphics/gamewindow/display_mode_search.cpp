/*
 * Picks a full-screen mode out of a list, and works out the size and place of the picture on the
 * screen. The two searches return an index into the caller's list, or -1, and read everything else
 * from the request, so the caller applies the result itself. When the mode is left alone,
 * ScaledViewSize fits the display into the screen instead, and CentredViewOrigin places the view
 * in either case.
 */
#include "graphics/gamewindow/display_mode_search.h"

#include <climits>
#include <cstdint>

namespace {

bool IsPaletteDepth(int bitsPerPixel) {
    return bitsPerPixel <= 8;
}

}  // namespace

int FindExactDisplayMode(const std::vector<platform::DisplayMode>& modes, const DisplayModeRequest& request) {
    const int bits = request.bitsPerPixel != 0 ? request.bitsPerPixel : request.currentBitsPerPixel;
    const int frequency = request.frequency != 0 ? request.frequency : request.currentFrequency;
    for (std::size_t i = 0; i < modes.size(); ++i) {
        const platform::DisplayMode& m = modes[i];
        // The frequency is 0 here only when both the requested and the current rate are 0; any
        // rate then matches.
        if (m.bitsPerPixel == bits && m.width == request.display.width &&
            m.height == request.display.height && (frequency == 0 || m.refreshRate == frequency)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int FindNearestDisplayMode(const std::vector<platform::DisplayMode>& modes,
                           const DisplayModeRequest& request) {
    const DisplaySize display = request.display;
    bool found = false;
    // Starting at the largest size lets the first mode that holds the display pass the bounds
    // test.
    DisplaySize best{INT_MAX, INT_MAX};
    int bestBits = 0, bestFrequency = 0;
    for (const platform::DisplayMode& m : modes) {
        // Neither side may exceed the best so far. For a 640x480 display, 800x600 replaces
        // 1024x768, and 1280x720 is then skipped because it is wider than 800.
        if (m.width < display.width || m.height < display.height || m.width > best.width ||
            m.height > best.height) {
            continue;
        }
        if (request.bitsPerPixel != 0 &&
            IsPaletteDepth(request.bitsPerPixel) != IsPaletteDepth(m.bitsPerPixel)) {
            continue;
        }
        const DisplaySize size{m.width, m.height};
        if (!(size == best)) {
            best = size;
            bestBits = m.bitsPerPixel;
            bestFrequency = m.refreshRate;
            found = true;
            continue;
        }
        // A further mode of the same size replaces the held depth and rate unless one of them is
        // worth keeping. Depth counts only at exactly the display's size; a rate counts when it is
        // the requested or the current one.
        const bool keepDepth =
            best == display && (bestBits == request.bitsPerPixel ||
                                (request.bitsPerPixel == 0 && bestBits == request.currentBitsPerPixel));
        const bool keepFrequency =
            bestFrequency == request.frequency || bestFrequency == request.currentFrequency;
        if (keepDepth || keepFrequency) continue;
        bestBits = m.bitsPerPixel;
        bestFrequency = m.refreshRate;
    }
    if (!found) return -1;
    const int bits = bestBits != 0 ? bestBits : request.currentBitsPerPixel;
    const int frequency = bestFrequency != 0 ? bestFrequency : request.currentFrequency;
    // The scan kept values, not an index, so the list is searched again for the first mode that
    // has them.
    for (std::size_t i = 0; i < modes.size(); ++i) {
        const platform::DisplayMode& m = modes[i];
        if (m.bitsPerPixel == bits && m.width == best.width && m.height == best.height &&
            (frequency == 0 || m.refreshRate == frequency)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

DisplaySize ScaledViewSize(DisplaySize screen, DisplaySize display) {
    if (display.width <= 0 || display.height <= 0) return screen;
    const std::int64_t wide = std::int64_t{screen.width} * display.height;
    const std::int64_t tall = std::int64_t{screen.height} * display.width;
    // Cross products compare the aspect ratios without rounding. A 640x480 display on a 1920x1080
    // screen gives 921600 > 691200, so the height limits the view and the width becomes 1080 * 640
    // / 480 = 1440.
    if (wide > tall) {
        return DisplaySize{static_cast<int>(std::int64_t{screen.height} * display.width / display.height),
                           screen.height};
    }
    return DisplaySize{screen.width,
                       static_cast<int>(std::int64_t{screen.width} * display.height / display.width)};
}

platform::Point CentredViewOrigin(DisplaySize screen, DisplaySize view) {
    return platform::Point{(screen.width - view.width) / 2, (screen.height - view.height) / 2};
}
