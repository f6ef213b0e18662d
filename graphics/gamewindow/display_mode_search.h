// The choice of a full-screen display mode for a display of a given size, over a list of the
// modes that the display offers: exactly the size, else the smallest that holds it (letterboxed),
// else, keeping the desktop's mode, the display scaled into the screen. Pure functions.
#pragma once
#include <vector>

#include "platform/window.h"

struct DisplaySize {
    int width = 0, height = 0;
    bool operator==(const DisplaySize&) const = default;
};

// What was asked for and what the display uses now; 0 bits or frequency asks for the current.
struct DisplayModeRequest {
    DisplaySize display;
    int bitsPerPixel = 0;
    int frequency = 0;
    int currentBitsPerPixel = 0;
    int currentFrequency = 0;
};

// The index of the first mode of exactly the display size with the bits (the current ones for 0)
// and, unless it is 0, the frequency (likewise); -1 when there is none.
int FindExactDisplayMode(const std::vector<platform::DisplayMode>& modes, const DisplayModeRequest& request);

// The index of the mode nearest to the display: the smallest size that holds it, at the depth
// asked for (only telling palette depths, 8 bits and less, from the others) and, among modes of
// that size, keeping one of exactly the display size and the right depth or one of the right
// frequency; then the first mode of that size with the chosen depth and frequency. -1 when no
// mode holds the display.
int FindNearestDisplayMode(const std::vector<platform::DisplayMode>& modes,
                           const DisplayModeRequest& request);

// The largest view of the display's aspect ratio that fits the screen (integer division).
DisplaySize ScaledViewSize(DisplaySize screen, DisplaySize display);

// Where a view is centred in a screen.
platform::Point CentredViewOrigin(DisplaySize screen, DisplaySize view);
