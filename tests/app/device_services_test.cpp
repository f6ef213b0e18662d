// The program's devices made through the run time: a mixer really opened on the (null) sound
// output, a display device, and settings that cannot open anything.
#include "app/device_services.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "graphics/display/draw_image.h"
#include "platform/audio_output.h"
#include "script/runtime/values/qurello_script.h"
#include "sound/mixer/wave_mixing_server.h"

namespace {

// What a run made of the devices, as an exit status: 0 when all held, else the first failed step.
int OpenDevicesAndCheck() {
    platform::UseNullAudioOutput(true);
    InstallDeviceServices();
    // Signed settings below zero and a format no output takes open nothing and leave no global.
    if (VQurelloScript::CreateDirectSoundMixer(-1, 33, 44100, 2, 16) != nullptr) return 1;
    if (VQurelloScript::CreateDirectSoundMixer(200, 33, 44100, 2, 12) != nullptr) return 2;
    if (VQurelloScript::GetCurrentMixer() != nullptr) return 3;
    VWaveMixingServer* mixer = VQurelloScript::CreateDirectSoundMixer(200, 33, 22050, 1, 16);
    if (mixer == nullptr || !mixer->IsOpen()) return 4;
    if (mixer->GetOutputFormat().samplesPerSec != 22050 || mixer->GetOutputFormat().channels != 1) return 5;
    if (VQurelloScript::GetCurrentMixer() != mixer) return 6;
    VQurelloScript::CreateDrawDevice();
    if (VQurelloScript::GetDrawDevice() == nullptr) return 7;
    if (VQurelloScript::GetCurrentDrawDevice() != VQurelloScript::GetDrawDevice()) return 8;
    // The last Release closes and deletes both; the mixing thread must end with it.
    VQurelloScript::Release();
    return 0;
}

// In a child process: the devices live until the run time's last Release, and a running mixer
// would change what the other tests of this program see.
TEST(DeviceServices, TheRunTimeOpensARealMixerAndDisplayDevice) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(OpenDevicesAndCheck()), testing::ExitedWithCode(0), "");
}

}  // namespace
