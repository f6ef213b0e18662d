// Playing what a Resource holds: a sound on the global mixer or MIDI music on its player, in a
// volume group, with the play request recorded for saving and the object listed while it plays.
#include <cmath>

#include "foundation/object/ptr_array.h"
#include "script/objects/visual/resource/qs_resource.h"
#include "script/objects/visual/resource/sound_groups.h"
#include "script/objects/visual/resource/sound_resource.h"
#include "script/runtime/values/qurello_script.h"
#include "sound/midi/midi_music.h"
#include "sound/mixer/wave_mixing_server.h"
#include "sound/stream/zub_sound_stream.h"

// Tells a held sound stream from the other kinds by a cast on the object itself; callers of this
// and the two casts below take null as "not this kind" and try the next one.
ZUBSoundStream* VQSResource::HeldStream() const {
    return TZKDynamicCast<ZUBSoundStream>(held_, "ZUBSoundStream");
}

VWaveSound* VQSResource::HeldWaveSound() const {
    return TZKDynamicCast<VWaveSound>(held_, "VWaveSound");
}

VMidiMusic* VQSResource::HeldMidi() const {
    return TZKDynamicCast<VMidiMusic>(held_, "VMidiMusic");
}

// Walks from the end so that removing an entry does not shift those still to be visited, and takes
// out every entry of this Resource. The group becomes -1, which is no sound group, so later volume
// changes are only stored.
void VQSResource::LeavePlayingList() {
    VQSGlobalLock lock;
    if (VPtrArray* playing = VQurelloScript::GetPlayingList()) {
        for (std::int32_t i = playing->GetCount() - 1; i >= 0; --i) {
            if (playing->GetAt(i) == this) playing->RemoveAt(i);
        }
    }
    playGroup_.store(-1);
}

// Called only once the play has started, so a failed start leaves neither a record nor a list
// entry. The list holds a bare pointer, which LeavePlayingList takes out again.
void VQSResource::RecordPlayRequest(std::int32_t start, std::int32_t end, bool loop, std::int32_t loopPoint,
                                    std::int32_t group) {
    // A Resource that plays before anything started the run time brings its sound state up.
    if (VQurelloScript::GetPlayingList() == nullptr) VQurelloScript::Initialize(2, nullptr);
    VQSGlobalLock lock;
    loopFlag_ = loop ? 1 : 0;
    loopPoint_ = loopPoint;
    start_ = start;
    end_ = end;
    playGroup_.store(group);
    if (VPtrArray* playing = VQurelloScript::GetPlayingList()) playing->Add(this);
}

TZKError VQSResource::StartInGroup(std::int32_t group, bool musicLoop,
                                   const std::function<TZKError(ZUBSoundStream*)>& playSound) {
    // Stopping first removes the old list entry, so the Add in RecordPlayRequest cannot list this
    // Resource twice. It also resets the group to -1, which is why the new group is stored after
    // it.
    StopPlaying();
    if (ZUBSoundStream* stream = HeldStream()) {
        VWaveMixingServer* mixer = UseMixer();
        if (mixer == nullptr) return MakeErrorCode(1);
        // The group has to be set before SetChannelVolume, which reads it to find the factor and
        // leaves the device alone when it is outside 0-3. The volume is thus in place before the
        // first sample plays.
        playGroup_.store(group);
        stream->SetOutputDevice(mixer);
        SetChannelVolume(leftVolume_.load(), rightVolume_.load());
        return playSound(stream);
    }
    if (VMidiMusic* music = HeldMidi()) {
        playGroup_.store(group);
        SetChannelVolume(leftVolume_.load(), rightVolume_.load());
        return music->Play(musicLoop);
    }
    return MakeErrorCode(1);
}

// A loopPoint of 0 or more loops there, -2 plays once, and other negative values leave a sound to
// its file's tag; MIDI music loops only for 0 or more. With a tag of 500, a request of -1 calls
// PlayRange(0, -1, true, 500).
TZKError VQSResource::StartPlaying(std::int32_t loopPoint, std::int32_t group) {
    bool loop = loopPoint >= 0;
    // Captures loop by reference: the lambda settles it, and the record below must get the settled
    // value. The loop point is recorded as requested, so -1 stays -1.
    const TZKError error = StartInGroup(group, loop, [&](ZUBSoundStream* stream) {
        // The file's "rewind-point" decides unless the request names a loop point or asks for one pass.
        std::int32_t point = 0;
        const auto* loaded = TZKDynamicCast<VQSSoundResource>(stream, "VQSSoundResource");
        loop = loaded != nullptr && loaded->GetFileRewindPoint(&point);
        if (loopPoint >= 0) {
            loop = true;
            point = loopPoint;
        } else if (loopPoint == -2) {
            loop = false;
        }
        return stream->PlayRange(0, -1, loop, point);
    });
    if (error != nullptr) return error;
    RecordPlayRequest(0, -1, loop, loopPoint, group);
    return nullptr;
}

// Passes the loop flag and loop point on as given; unlike StartPlaying, it does not ask for the
// file's tag.
TZKError VQSResource::StartPlayingFrom(std::int32_t start, std::int32_t end, bool loop,
                                       std::int32_t loopPoint, std::int32_t group) {
    const TZKError error = StartInGroup(group, loop, [&](ZUBSoundStream* stream) {
        return stream->PlayRange(static_cast<std::uint32_t>(start), end, loop, loopPoint);
    });
    if (error != nullptr) return error;
    RecordPlayRequest(start, end, loop, loopPoint, group);
    return nullptr;
}

// Works on sound streams only. A negative start keeps the stream's current rewind point, so the
// end or the loop flag can change alone.
std::int32_t VQSResource::SetRewindingRange(std::int32_t start, std::int32_t end, bool loop) {
    ZUBSoundStream* stream = HeldStream();
    if (stream == nullptr) return 1;
    if (start < 0) start = static_cast<std::int32_t>(stream->GetRewindPoint());
    return stream->SetLoopRange(start, end, loop);
}

// Leaves the list even when nothing is held or the stop fails. The result is 0 for success and 1
// for failure, turned from an error pointer that is null on success.
std::int32_t VQSResource::StopPlaying() {
    LeavePlayingList();
    if (ZUBSoundStream* stream = HeldStream()) return stream->Stop() == nullptr ? 0 : 1;
    if (VMidiMusic* music = HeldMidi()) return music->Stop() == nullptr ? 0 : 1;
    return 1;
}

TZKError VQSResource::PausePlaying() {
    if (VWaveSound* sound = HeldWaveSound()) return sound->Pause();
    if (VMidiMusic* music = HeldMidi()) return music->Pause();
    return MakeErrorCode(1);
}

TZKError VQSResource::RestartPlaying() {
    if (VWaveSound* sound = HeldWaveSound()) return sound->Restart();
    if (VMidiMusic* music = HeldMidi()) return music->Restart();
    return MakeErrorCode(1);
}

// Gives the Resource's own volumes without the group factor, so SetGroupVolume can feed them back
// through SetChannelVolume without multiplying the factor in twice.
std::int32_t VQSResource::GetChannelVolume(float* left, float* right) {
    *left = leftVolume_.load();
    *right = rightVolume_.load();
    return 0;
}

// The volumes are stored first and kept even when no group is active; StartInGroup then applies
// them at the next start.
std::int32_t VQSResource::SetChannelVolume(float left, float right) {
    leftVolume_.store(left);
    rightVolume_.store(right);
    const std::int32_t group = playGroup_.load();
    if (!IsSoundGroup(group)) return 0;
    const float factor = GetGroupTableVolume(group);
    if (VWaveSound* sound = HeldWaveSound()) {
        sound->SetVolume(left * factor, right * factor);
    } else if (VMidiMusic* music = HeldMidi()) {
        // Music has one level, so it gets the mean of both sides times the group factor. Left 1.0,
        // right 0.5 and factor 0.5 give 24575.625, rounded to 24576. The limits are tested on the
        // double, because group volumes are not clamped and converting an out-of-range double to
        // an unsigned integer is undefined.
        const double level = std::nearbyint((left + right) * factor * 0.5 * 65535.0);
        music->SetMasterVolume(level <= 0.0                      ? 0u
                               : level >= VMidiMusic::kMaxVolume ? VMidiMusic::kMaxVolume
                                                                 : static_cast<std::uint32_t>(level));
    }
    return 0;
}

bool VQSResource::IsSoundPlaying() {
    if (VWaveSound* sound = HeldWaveSound()) return sound->IsPlaying();
    if (VMidiMusic* music = HeldMidi()) return music->IsPlaying();
    return false;
}

// Only wave sounds have a position here; MIDI music, an empty Resource or a missing mixer gives 0.
std::int64_t VQSResource::GetPlayPosition() {
    VWaveSound* sound = HeldWaveSound();
    VWaveMixingServer* mixer = VQurelloScript::GetCurrentMixer();
    if (sound == nullptr || mixer == nullptr) return 0;
    return static_cast<std::int64_t>(mixer->GetStreamPosition(sound));
}
