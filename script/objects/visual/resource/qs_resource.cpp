// What a Resource holds: loading images, sounds and MIDI music from paths or file objects,
// sharing another Resource's sound, taking over an engine object, and letting go of it again.
#include "script/objects/visual/resource/qs_resource.h"

#include <memory>

#include "codec/file/jvk_file.h"
#include "graphics/animation/vzr_animation.h"
#include "graphics/media/media_loader.h"
#include "script/objects/frame/object_source.h"
#include "script/objects/visual/resource/resource_mixer.h"
#include "script/objects/visual/resource/rewind_point.h"
#include "script/objects/visual/resource/sound_load_mode.h"
#include "script/objects/visual/resource/sound_resource.h"
#include "script/runtime/values/qurello_script.h"
#include "script/runtime/vm/qs_context.h"
#include "sound/midi/midi_music.h"

// A Resource moves here between empty, borrowing and owning, and kind_ together with held_ says
// which. The path loaders open a file and pass it to the matching file loader. Each file loader
// empties the Resource, builds the new object in a unique_ptr and sets kind_ and held_ only after
// success. ReleaseResource is the common way back to empty, used before loading, before attaching
// and at destruction.
VQSResource::VQSResource(TZKObject* held) {
    Borrow(held);
}

VQSResource::~VQSResource() {
    // The held object goes before the share in the mixer, because MIDI music is built on that
    // mixer. In a destructor this virtual call runs this class's version, so a derived class has
    // to let go of its own things itself.
    ReleaseResource();
    if (holdsMixer_) ReleaseResourceMixer();
}

VWaveMixingServer* VQSResource::UseMixer() {
    // The flag makes a Resource acquire the mixer once, matching the single release in the
    // destructor. After a failed attempt it stays false, so the next use tries again.
    if (!holdsMixer_) {
        if (AcquireResourceMixer() == nullptr) return nullptr;
        holdsMixer_ = true;
    }
    return VQurelloScript::GetCurrentMixer();
}

VZRAnimation* HeldAnimationOf(const VQSResource* resource) {
    return resource != nullptr ? TZKDynamicCast<VZRAnimation>(resource->GetHeldObject(), "VZRAnimation")
                               : nullptr;
}

TZKFileObject* VQSResource::OpenResourceFile(const char16_t* path, VQSContext* context) {
    return OpenObjectSource(path, context);
}

std::int32_t VQSResource::LoadFromPath(const char16_t* path, VQSContext* context,
                                       const std::function<std::int32_t(TZKFileObject*)>& load) {
    // Done before opening, so a path that cannot be opened also leaves the Resource empty.
    ReleaseResource();
    std::unique_ptr<TZKFileObject> file(OpenResourceFile(path, context));
    if (!file) return 1;
    // The loaders call ReleaseResource themselves, which frees the file name, so the path can only
    // be stored after this call. The file is deleted on return, and a loader that needs it longer
    // must keep a duplicate.
    const std::int32_t result = load(file.get());
    // The path is kept also when reading failed: the dump and the save record still name it.
    fileName_.AssignText(path);
    return result;
}

std::int32_t VQSResource::LoadImageFile(const char16_t* path, VQSContext* context) {
    return LoadFromPath(path, context, [&](TZKFileObject* file) { return LoadImageFromFile(file); });
}

std::int32_t VQSResource::LoadImageFromFile(TZKFileObject* file) {
    ReleaseResource();
    auto loader = std::make_unique<VZRMediaLoader>();
    // A non-null answer is an error. The loader is then freed by its unique_ptr and the Resource
    // stays empty.
    if (loader->LoadMediaStream(file, 0, 0) != nullptr) return 1;
    kind_ = kImage;
    held_ = loader.release();
    return 0;
}

std::int32_t VQSResource::LoadSoundFile(const char16_t* path, std::int32_t threshold, VQSContext* context) {
    return LoadFromPath(path, context,
                        [&](TZKFileObject* file) { return LoadSoundFromFile(file, threshold); });
}

std::int32_t VQSResource::LoadSoundFromFile(TZKFileObject* file, std::int32_t threshold) {
    ReleaseResource();
    threshold = NormalizeStreamingThreshold(threshold);
    // The sound may begin anywhere in the file, so each attempt to read it starts from this
    // position and not from 0.
    const std::int64_t start = static_cast<std::int64_t>(file->GetLargePosition());
    const auto rewind = [&] { file->SeekLarge(start, kSeekBegin); };
    bool known = false;
    std::uint32_t samples = 0;
    bool tagged = false;
    std::int32_t rewindPoint = 0;
    {
        // The header is read first only to learn the length and the rewind point. This moves the
        // caller's file, so the position is restored whether or not the header could be read.
        JVKFile probe;
        if (probe.Open(file, kJVKOpenHeader) == nullptr) {
            if ((probe.flags & kJVKHasSoundInfo) != 0) {
                known = true;
                samples = probe.soundInfo.sampleCount;
            }
            tagged = ReadFileRewindPoint(probe, &rewindPoint);
        }
        probe.Close();
        rewind();
    }
    // When the header gave no length, known is false and samples is 0, and the choice has the
    // file's length to go by.
    const ZUBSoundStream::Mode mode = ChooseSoundMode(threshold, known, samples, file->GetLargeLength());

    auto sound = std::make_unique<VQSSoundResource>();
    TZKFileObject* source = file;
    if (mode == ZUBSoundStream::kStreamFile) {
        // A streamed sound goes on reading after this method returns, when the caller may have
        // closed its file. It therefore gets a duplicate, moved to the same start and owned by the
        // sound, which keeps the plain pointer in source valid.
        std::unique_ptr<TZKFileObject> duplicate(file->Duplicate());
        if (!duplicate) return 1;
        duplicate->SeekLarge(start, kSeekBegin);
        source = duplicate.get();
        sound->KeepSourceFile(std::move(duplicate));
    }
    // A file that does not open as a sound stream is tried once more as a wave file, from the
    // start position and through the caller's file, even when streaming was chosen.
    if (sound->Open(source, mode) != nullptr) {
        rewind();
        if (sound->ReadWaveFile(file) != nullptr) return 1;
    }
    sound->SetFileRewindPoint(tagged, rewindPoint);
    sound->SetFileSampleCount(samples);
    kind_ = kSound;
    held_ = sound.release();
    threshold_ = threshold;
    return 0;
}

std::int32_t VQSResource::LoadMidiFile(const char16_t* path, VQSContext* context) {
    return LoadFromPath(path, context, [&](TZKFileObject* file) { return LoadMidiFromFile(file); });
}

std::int32_t VQSResource::LoadMidiFromFile(TZKFileObject* file) {
    ReleaseResource();
    // The music is rendered into the mixer, so it needs one to exist.
    VWaveMixingServer* mixer = UseMixer();
    if (mixer == nullptr) return 1;
    auto music = std::make_unique<VMidiMusic>(mixer);
    if (music->LoadMidiFile(file) != nullptr) return 1;
    kind_ = kMidi;
    held_ = music.release();
    return 0;
}

TZKError VQSResource::AttachSoundSource(VQSResource* other) {
    auto* wave = other != nullptr ? TZKDynamicCast<VWaveSound>(other->held_, "VWaveSound") : nullptr;
    if (wave == nullptr) return MakeErrorCode(1);
    auto sound = std::make_unique<VQSSoundResource>();
    sound->ShareSound(wave);
    // Only a sound loaded by a Resource carries a rewind point and sample count. Another wave
    // sound is shared without them.
    if (auto* loaded = TZKDynamicCast<VQSSoundResource>(wave, "VQSSoundResource")) {
        std::int32_t point = 0;
        const bool tagged = loaded->GetFileRewindPoint(&point);
        sound->SetFileRewindPoint(tagged, point);
        sound->SetFileSampleCount(loaded->GetFileSampleCount());
    }
    // The unique_ptr stays the owner during this call, since a refused object remains the
    // caller's. Ownership is given up only after success.
    if (const std::int32_t result = AttachResource(sound.get(), kSound, nullptr))
        return MakeErrorCode(result);
    sound.release();
    // Linked after attaching, because AttachResource runs ReleaseResource, which would detach the
    // link again.
    soundSource_.LinkTarget(other, nullptr);
    return nullptr;
}

std::int32_t VQSResource::AttachResource(TZKObject* object, std::int32_t kind, const char16_t* name) {
    // Comes before both tests, so a null object or a refused kind such as 0 or 4 still empties the
    // Resource.
    ReleaseResource();
    if (object == nullptr) return 0;
    if (kind < kImage || kind > kMidi) return 1;
    fileName_.AssignText(name != nullptr ? name : u"");
    kind_ = kind;
    held_ = object;
    return 0;
}

void VQSResource::ReleaseResource() {
    // The envelope thread is stopped first because it sets the volume of the held object. Playing
    // ends and the playing list is left while the object still exists, and only then may it be
    // deleted.
    StopVolumeEnvelope();
    if (IsSoundPlaying()) StopPlaying();
    LeavePlayingList();
    EndBorrowing();
    // A borrowed object has kind 0 and is only forgotten. Afterwards kind and pointer are both
    // cleared, so a second call finds nothing to delete.
    if (kind_ != kNothingOwned) delete held_;
    kind_ = kNothingOwned;
    held_ = nullptr;
    fileName_.FreeBuffer();
    soundSource_.DetachFromTarget();
}

void VQSResource::CopyBorrowedFrom(const VQSResource& source) {
    // An owned object is not copied, since both Resources would then delete it.
    if (source.kind_ == kNothingOwned) Borrow(source.held_);
}
