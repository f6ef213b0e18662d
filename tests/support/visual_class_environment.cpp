// Test programs that run scripts using the visual classes register them as the program does at
// start-up, and play sound on the null output as a headless program does.
#include <gtest/gtest.h>

#include "platform/audio_output.h"
#include "script/objects/visual/message/qs_message_sprite.h"
#include "script/objects/visual/resource/qs_resource.h"
#include "script/objects/visual/resource_manager/qs_resource_manager.h"
#include "script/objects/visual/sprite/qs_sprite.h"
#include "script/objects/visual/tone/qs_tone_filter.h"
#include "script/objects/visual/window/qs_window.h"

namespace {

class VisualClassEnvironment : public testing::Environment {
public:
    void SetUp() override {
        RegisterResourceClass();
        RegisterToneFilterClass();
        RegisterResourceManagerClass();
        RegisterSpriteClass();
        RegisterMessageSpriteClass();
        RegisterWindowClass();
        platform::UseNullAudioOutput(true);
    }
};

const testing::Environment* const kVisualClassEnvironment =
    testing::AddGlobalTestEnvironment(new VisualClassEnvironment);

}  // namespace
