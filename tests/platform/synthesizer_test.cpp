#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/synth.h"

TEST(ChooseSoundFont, TheConfiguredOneThenTheEnvironmentThenTheSystems) {
    const char* saved = std::getenv("QURELLO_SOUNDFONT");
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
