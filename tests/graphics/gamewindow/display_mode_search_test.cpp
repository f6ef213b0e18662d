// The display-mode search over made-up mode lists: exact modes, the nearest mode with its depth
// and frequency rules, and the scaled view.
#include "graphics/gamewindow/display_mode_search.h"

#include <gtest/gtest.h>

using platform::DisplayMode;

namespace {

DisplayModeRequest Request(int width, int height, int bits = 0, int frequency = 0, int currentBits = 32,
                           int currentFrequency = 60) {
    return DisplayModeRequest{DisplaySize{width, height}, bits, frequency, currentBits, currentFrequency};
}

}  // namespace

TEST(DisplayModeSearch, AnExactModeMatchesSizeDepthAndFrequency) {
    const std::vector<DisplayMode> modes = {
        {640, 480, 16, 60}, {640, 480, 32, 75}, {640, 480, 32, 60}, {800, 600, 32, 60}};
    struct Case {
        DisplayModeRequest request;
        int index;
    };
    const Case cases[] = {
        {Request(640, 480), 2},               // the current depth and frequency
        {Request(640, 480, 0, 0, 32, 0), 1},  // the frequency cannot be read: any
        {Request(640, 480, 16), 0},
        {Request(640, 480, 32, 75), 1},
        {Request(640, 480, 24), -1},
        {Request(1024, 768), -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindExactDisplayMode(modes, c.request), c.index)
            << c.request.display.width << " " << c.request.bitsPerPixel << " " << c.request.frequency;
    }
}

TEST(DisplayModeSearch, TheNearestModeIsTheSmallestThatHoldsTheDisplay) {
    struct Case {
        const char* name;
        std::vector<DisplayMode> modes;
        DisplayModeRequest request;
        int index;
    };
    const Case cases[] = {
        {"640 x 480 on 800 x 600 and 1024 x 768",
         {{1024, 768, 32, 60}, {800, 600, 32, 60}},
         Request(640, 480),
         1},
        {"16 bits take a 32-bit mode, never an 8-bit one",
         {{640, 480, 8, 60}, {640, 480, 32, 60}},
         Request(640, 480, 16),
         1},
        {"8 bits take only palette modes", {{640, 480, 32, 60}}, Request(640, 480, 8), -1},
        {"nothing large enough", {{320, 240, 32, 60}, {640, 400, 32, 60}}, Request(640, 480), -1},
        {"a wider but lower mode does not hold it",
         {{1280, 400, 32, 60}, {800, 800, 32, 60}},
         Request(640, 480),
         1},
        // Of two modes of the best size, the later replaces the first unless the first has the
        // requested or current frequency ...
        {"the current frequency is kept", {{800, 600, 32, 60}, {800, 600, 32, 75}}, Request(640, 480), 0},
        {"another frequency is replaced", {{800, 600, 32, 50}, {800, 600, 32, 75}}, Request(640, 480), 1},
        // ... or is of exactly the display's size and the right depth.
        {"the exact size and depth are kept",
         {{640, 480, 16, 50}, {640, 480, 32, 75}},
         Request(640, 480, 16, 0, 32, 60),
         0},
        {"a wrong depth of the exact size is replaced",
         {{640, 480, 24, 50}, {640, 480, 32, 75}},
         Request(640, 480, 16, 0, 32, 60),
         1},
    };
    for (const Case& c : cases) EXPECT_EQ(FindNearestDisplayMode(c.modes, c.request), c.index) << c.name;
}

TEST(DisplayModeSearch, AScaledViewKeepsTheAspectRatioAndIsCentred) {
    struct Case {
        DisplaySize screen, display, view;
        platform::Point origin;
    };
    const Case cases[] = {
        {{1920, 1080}, {640, 480}, {1440, 1080}, {240, 0}}, {{1080, 1920}, {640, 480}, {1080, 810}, {0, 555}},
        {{1280, 1024}, {640, 480}, {1280, 960}, {0, 32}},   {{800, 600}, {640, 480}, {800, 600}, {0, 0}},
        {{1000, 1000}, {3, 7}, {428, 1000}, {286, 0}},  // 1000 × 3 / 7 rounds down
        {{800, 600}, {0, 480}, {800, 600}, {0, 0}},     // no display: the screen, not a division by 0
    };
    for (const Case& c : cases) {
        const DisplaySize view = ScaledViewSize(c.screen, c.display);
        EXPECT_EQ(view, c.view) << c.screen.width << " " << c.display.width;
        EXPECT_EQ(CentredViewOrigin(c.screen, view), c.origin) << c.screen.width << " " << c.display.width;
    }
}
