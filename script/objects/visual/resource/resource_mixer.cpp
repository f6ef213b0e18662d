#include "script/objects/visual/resource/resource_mixer.h"

#include <memory>

#include "platform/audio_output.h"
#include "script/runtime/values/qurello_script.h"
#include "sound/mixer/mixer_defaults.h"
#include "sound/mixer/wave_mixing_server.h"

namespace {

// Guarded by the run time's global lock.
std::unique_ptr<VWaveMixingServer> ownMixer;
int holds = 0;

// A mixer with the program's default device settings, DirectSound first.
std::unique_ptr<VWaveMixingServer> OpenMixer() {
    auto mixer = std::make_unique<VWaveMixingServer>();
    if (mixer->OpenDirectSound(kDefaultMixerBufferMs, kDefaultMixerQuantumMs, kDefaultMixerSamplesPerSec,
                               kDefaultMixerChannels, kDefaultMixerBitsPerSample) == nullptr)
        return mixer;
    if (mixer->OpenWaveOut(kDefaultWaveOutBufferMs, kDefaultMixerQuantumMs, kDefaultMixerSamplesPerSec,
                           kDefaultMixerChannels, kDefaultMixerBitsPerSample) == nullptr)
        return mixer;
    return nullptr;
}

}  // namespace

VWaveMixingServer* AcquireResourceMixer() {
    VQSGlobalLock lock;
    VWaveMixingServer* mixer = VQurelloScript::GetCurrentMixer();
    if (mixer == nullptr) {
        // A headless run already plays on the null output (the platform's own choice).
        if (!ownMixer) ownMixer = OpenMixer();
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
