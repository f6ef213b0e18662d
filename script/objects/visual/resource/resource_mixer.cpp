#include "script/objects/visual/resource/resource_mixer.h"

#include <cstring>
#include <memory>

#include "platform/audio_output.h"
#include "platform/window.h"
#include "script/runtime/values/qurello_script.h"
#include "sound/mixer/wave_mixing_server.h"

namespace {

// The settings of a mixer that no configuration asked for: the program's default device settings.
constexpr std::uint32_t kBufferingMs = 200;
constexpr std::uint32_t kWaveOutBufferingMs = 500;
constexpr std::uint32_t kQuantumMs = 33;
constexpr std::uint32_t kSamplesPerSecond = 44100;
constexpr std::uint32_t kChannels = 2;
constexpr std::uint32_t kBitsPerSample = 16;

// Guarded by the run time's global lock.
std::unique_ptr<VWaveMixingServer> ownMixer;
int holds = 0;

std::unique_ptr<VWaveMixingServer> OpenMixer() {
    auto mixer = std::make_unique<VWaveMixingServer>();
    if (mixer->OpenDirectSound(kBufferingMs, kQuantumMs, kSamplesPerSecond, kChannels, kBitsPerSample) ==
        nullptr)
        return mixer;
    if (mixer->OpenWaveOut(kWaveOutBufferingMs, kQuantumMs, kSamplesPerSecond, kChannels, kBitsPerSample) ==
        nullptr)
        return mixer;
    return nullptr;
}

}  // namespace

VWaveMixingServer* AcquireResourceMixer() {
    VQSGlobalLock lock;
    VWaveMixingServer* mixer = VQurelloScript::GetCurrentMixer();
    if (mixer == nullptr) {
        if (!ownMixer) {
            // A program without a display plays on the null output, as its windows draw off-screen.
            if (std::strcmp(platform::GetWindowBackendName(), "headless") == 0)
                platform::UseNullAudioOutput(true);
            ownMixer = OpenMixer();
        }
        if (!ownMixer) {
            // Without a sound output the script still runs, as it does headless.
            platform::UseNullAudioOutput(true);
            ownMixer = OpenMixer();
        }
        if (!ownMixer) return nullptr;
        mixer = ownMixer.get();
        VQurelloScript::SetCurrentMixer(mixer);
    }
    ++holds;
    return mixer;
}

void ReleaseResourceMixer() {
    VQSGlobalLock lock;
    if (holds > 0) --holds;
    if (holds > 0 || !ownMixer) return;
    if (VQurelloScript::GetCurrentMixer() == ownMixer.get()) VQurelloScript::SetCurrentMixer(nullptr);
    ownMixer.reset();
}
