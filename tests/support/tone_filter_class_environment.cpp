// Test programs that run scripts using ToneFilter register the class as the program does at start-up.
#include <gtest/gtest.h>

#include "script/objects/visual/tone/qs_tone_filter.h"

namespace {

class ToneFilterClassEnvironment : public testing::Environment {
public:
    void SetUp() override { RegisterToneFilterClass(); }
};

const testing::Environment* const kToneFilterClassEnvironment =
    testing::AddGlobalTestEnvironment(new ToneFilterClassEnvironment);

}  // namespace
