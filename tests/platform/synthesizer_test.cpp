/*
 * Checks how the sound font path and the number of render threads are chosen from an argument, an
 * environment variable and a built-in fallback. Both tests change the process environment, so each
 * saves the variable first and at the end restores it, or unsets it if it was not set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/synth.h"

TEST(ChooseSoundFont, TheConfiguredOneThenTheEnvironmentThenTheSystems) {
    const char* saved = std::getenv("QURELLO_SOUNDFONT");
    // The value is copied because the pointer from getenv may dangle once setenv or unsetenv
    // changes the variable.
    const std::string kept = saved != nullptr ? saved : "";
    unsetenv("QURELLO_SOUNDFONT");
    EXPECT_EQ(platform::ChooseSoundFont(nullptr), "/usr/share/sounds/sf2/TimGM6mb.sf2");
    setenv("QURELLO_SOUNDFONT", "/from/environment.sf2", 1);
    EXPECT_EQ(platform::ChooseSoundFont(nullptr), "/from/environment.sf2");
    EXPECT_EQ(platform::ChooseSoundFont(""), "/from/environment.sf2");
    EXPECT_EQ(platform::ChooseSoundFont("/configured.sf2"), "/configured.sf2");
    if (saved != nullptr) {
        setenv("QURELLO_SOUNDFONT", kept.c_str(), 1);
    } else {
        unsetenv("QURELLO_SOUNDFONT");
    }
}

TEST(ChooseRenderThreads, TheEnvironmentsCountWhenItIsOneWeTakeElseTheProcessors) {
    const char* saved = std::getenv("QURELLO_MIDI_THREADS");
    const std::string kept = saved != nullptr ? saved : "";
    unsetenv("QURELLO_MIDI_THREADS");
    const std::uint32_t processors = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when the count is unknown, so the lower bound keeps the
    // expected number at 1 or more.
    const std::uint32_t standard = std::clamp<std::uint32_t>(processors, 1, platform::kDefaultRenderThreads);
    EXPECT_EQ(platform::ChooseRenderThreads(), standard);
    // Whole numbers from 1 to 16 are taken as they are, even above the processor count. Values
    // just outside, such as 0 and 17, and text with anything after the digits, such as 2x, fall
    // back to the standard count instead of being clamped or cut short.
    const struct {
        const char* value;
        std::uint32_t threads;
    } cases[] = {{"1", 1},       {"16", 16},        {"3", 3},         {"0", standard}, {"17", standard},
                 {"", standard}, {"two", standard}, {"2x", standard}, {"-1", standard}};
    for (const auto& c : cases) {
        setenv("QURELLO_MIDI_THREADS", c.value, 1);
        EXPECT_EQ(platform::ChooseRenderThreads(), c.threads) << c.value;
    }
    if (saved != nullptr) {
        setenv("QURELLO_MIDI_THREADS", kept.c_str(), 1);
    } else {
        unsetenv("QURELLO_MIDI_THREADS");
    }
}
