// Test programs that run scripts using Resource and ResourceManager register the classes as the
// program does at start-up, and play sound on the null output as a headless program does.
#include <gtest/gtest.h>

#include "platform/audio_output.h"
#include "script/objects/visual/resource/qs_resource.h"
#include "script/objects/visual/resource_manager/qs_resource_manager.h"

namespace {

class ResourceClassEnvironment : public testing::Environment {
public:
    void SetUp() override {
        RegisterResourceClass();
        RegisterResourceManagerClass();
        platform::UseNullAudioOutput(true);
    }
};

const testing::Environment* const kResourceClassEnvironment =
    testing::AddGlobalTestEnvironment(new ResourceClassEnvironment);

}  // namespace
