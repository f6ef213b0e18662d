/*
 * Keeps the group volumes in an atomic table and pushes changes to what is playing. A group change
 * is stored first, then each listed Resource of that group sets its own volume again and picks up
 * the new factor from the table. The master pseudo-group bypasses table and list and goes straight
 * to the current mixer.
 */
#include "script/objects/visual/resource/sound_groups.h"

#include <atomic>
#include <cmath>

#include "foundation/object/ptr_array.h"
#include "script/objects/visual/resource/qs_resource.h"
#include "script/runtime/values/qurello_script.h"
#include "sound/mixer/wave_mixing_server.h"

namespace {

// Written by script threads and read by envelope threads without a lock.
std::atomic<float> groupVolumes[kSoundGroupCount] = {1.0f, 1.0f, 1.0f, 1.0f};

constexpr double kFullDeviceVolume = 65535.0;

}  // namespace

// Does no range check, so callers test IsSoundGroup first.
float GetGroupTableVolume(std::int32_t group) {
    return groupVolumes[group].load();
}

void ResetGroupVolumes() {
    for (std::atomic<float>& volume : groupVolumes) volume.store(1.0f);
}

float GetGroupVolume(std::int32_t group) {
    if (IsSoundGroup(group)) return GetGroupTableVolume(group);
    if (group != kMasterSoundGroup) return 1.0f;
    VWaveMixingServer* mixer = VQurelloScript::GetCurrentMixer();
    std::uint32_t left = 0xFFFF;
    std::uint32_t right = 0xFFFF;
    if (mixer == nullptr || mixer->GetVolume(&left, &right) != 0) return 1.0f;
    // Device levels of 65535 and 0 give 0.5.
    return static_cast<float>((left + right) / (2.0 * kFullDeviceVolume));
}

std::int32_t SetGroupVolume(std::int32_t group, float volume) {
    if (group == kMasterSoundGroup) {
        VWaveMixingServer* mixer = VQurelloScript::GetCurrentMixer();
        if (mixer == nullptr) return 1;
        // Clamped before the cast to an unsigned level: 1.5 becomes 65535 and -0.2 becomes 0.
        const double level = std::nearbyint(volume * kFullDeviceVolume);
        const std::uint32_t device = level <= 0.0                 ? 0u
                                     : level >= kFullDeviceVolume ? 0xFFFFu
                                                                  : static_cast<std::uint32_t>(level);
        return mixer->SetVolume(device, device);
    }
    if (!IsSoundGroup(group)) return 1;
    groupVolumes[group].store(volume);
    // Held over the whole walk, since Resources join and leave the list under this same lock.
    VQSGlobalLock lock;
    if (VPtrArray* playing = VQurelloScript::GetPlayingList()) {
        for (std::int32_t i = 0; i < playing->GetCount(); ++i) {
            auto* resource = static_cast<VQSResource*>(playing->GetAt(i));
            if (resource->GetPlayGroup() != group) continue;
            float left = 0.0f;
            float right = 0.0f;
            resource->GetChannelVolume(&left, &right);
            resource->SetChannelVolume(left, right);
        }
    }
    return 0;
}
