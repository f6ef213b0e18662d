// The value operations of a Resource: copies (which never share an owned resource), the
// operators a script may not apply, the save record that reloads the resource and resumes its
// play, the dump line and the information structure.
#include "foundation/image/image_buffer.h"
#include "foundation/text/narrow_string.h"
#include "graphics/animation/vzr_animation.h"
#include "script/objects/frame/dump_lines.h"
#include "script/objects/visual/resource/qs_resource.h"
#include "script/objects/visual/resource/sound_resource.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_record_io.h"
#include "script/runtime/values/qs_structure.h"
#include "script/runtime/vm/qs_context.h"
#include "sound/midi/midi_music.h"

namespace {

constexpr const char* kSaveFailed = "オブジェクトの保存に失敗しました。";

// Null for a null or foreign object, which Assign reports as an error and CommitAllReference takes
// as no sound source.
VQSResource* ResourceOf(VQSObject* value) {
    return TZKDynamicCast<VQSResource>(value, "VQSResource");
}

// Writes the float's bytes as they lie in memory, so ReadFloat must read them on a machine with
// the same layout. A short write counts as failure.
bool WriteFloat(TZKFileObject* file, float value) {
    return file->Write(&value, sizeof value) == sizeof value;
}

bool ReadFloat(TZKFileObject* file, float* value) {
    return file->Read(value, sizeof *value) == sizeof *value;
}

// Sets the structure's members as Integers; false without memory.
bool SetIntegers(VQSStructure* info,
                 std::initializer_list<std::pair<const char16_t*, std::int64_t>> members) {
    for (const auto& [name, value] : members) {
        auto* integer = new VQSInteger(value);
        // SetMember answers null on success. The first failure ends the loop and leaves the
        // structure partly filled, which MakeInfo then deletes.
        if (integer == nullptr || info->SetMember(name, integer) != nullptr) return false;
    }
    return true;
}

}  // namespace

const char16_t* VQSResource::GetTypeName() const {
    return u"Resource";
}

VQSObject* VQSResource::Duplicate() {
    auto* copy = new VQSResource;
    if (copy != nullptr) copy->CopyBorrowedFrom(*this);
    return copy;
}

TZKError VQSResource::Assign(VQSValueServices* context, VQSObject* source) {
    // The source may be a reference, so it is resolved before the type is tested.
    VQSResource* other = ResourceOf(GetRealObject(source));
    if (other == nullptr)
        return "Resource オブジェクトに Resource 以外のオブジェクトを代入しようとしました。";
    // A Resource assigned to itself keeps what it holds.
    if (other != this) {
        // What was held is released before the copy. For a self-assignment this would destroy the
        // very resource to be copied, hence the test above.
        ReleaseResource();
        CopyBorrowedFrom(*other);
    }
    // The source is freed on success only, also after a self-assignment; on the type error above
    // it is left as it was.
    context->FreeObject(source);
    return nullptr;
}

TZKError VQSResource::UnaryOperate(VQSValueServices*, std::int32_t) {
    return "Resource 型には単項演算子は定義されていません。";
}

TZKError VQSResource::BinaryOperate(VQSValueServices*, std::int32_t, VQSObject*) {
    return "Resource 型には二項演算子は定義されていません。";
}

TZKError VQSResource::Compare(VQSValueServices*, std::int32_t*, std::int32_t, VQSObject*) {
    return "Resource 型には比較演算子は定義されていません。";
}

TZKError VQSResource::GetElementIndex(std::int32_t*, VQSObject*) {
    return "Resource オブジェクトに対する不正なメンバ変数への参照です。";
}

// The sound source is the one script object a Resource refers to, so linking, releasing and
// committing references all pass through soundSource_.
std::int32_t VQSResource::LinkElements() {
    return soundSource_.LinkElements();
}

void VQSResource::ReleaseReference(VQSValueServices* context) {
    soundSource_.ReleaseReference(context);
    VQSObject::ReleaseReference(context);
}

// Completes a Load: only now can the saved reference be resolved to its Resource, so the sound is
// attached here and play resumed afterwards, not in Load itself.
TZKError VQSResource::CommitAllReference(VQSValueServices* context) {
    if (TZKError error = soundSource_.CommitAllReference(context)) return error;
    if (VQSResource* source = ResourceOf(GetRealObject(soundSource_.GetTarget()))) {
        if (TZKError error = AttachSoundSource(source)) return error;
    }
    // -1 means that nothing was playing when the record was saved, so the Resource stays silent.
    if (playGroup_.load() == -1) return nullptr;
    return StartPlayingFrom(start_, end_, loopFlag_ != 0, loopPoint_, playGroup_.load());
}

// Changes the Resource as well as writing it: the envelope is brought to its end first, so a fade
// saved halfway is stored with its final volumes and needs no curve in the record.
TZKError VQSResource::Save(TZKFileObject* file, VQSValueServices* context) {
    FinishVolumeEnvelope();
    // A sound that has run out still has its group set. Without this, loading the record would
    // play it again.
    if (playGroup_.load() != -1 && !IsSoundPlaying()) playGroup_.store(-1);
    if (auto* sound = TZKDynamicCast<VQSSoundResource>(held_, "VQSSoundResource")) {
        loopFlag_ = sound->IsLooping() ? 1 : 0;
        // A sound that does not loop resumes where it was: with 44100 as the next sample, start_
        // becomes 44100. A looping one keeps its start_, so its range stays whole.
        if (loopFlag_ == 0) start_ = static_cast<std::int32_t>(sound->GetNextSample());
    }
    // The order is the record's format and must match the reads in Load. The chain stops at the
    // first failed write.
    if (!WriteRecordInt32(file, kind_) || !WriteRecordInt32(file, playGroup_.load()) ||
        !WriteRecordInt32(file, threshold_) || !WriteRecordInt32(file, loopPoint_) ||
        !WriteRecordInt32(file, start_) || !WriteRecordInt32(file, end_) ||
        !WriteRecordInt32(file, loopFlag_) || !WriteFloat(file, leftVolume_.load()) ||
        !WriteFloat(file, rightVolume_.load()) || !WriteRecordText(file, fileName_)) {
        return kSaveFailed;
    }
    return soundSource_.Save(file, context);
}

// Reads the fields up to the name into locals first, so a record that is cut short there fails
// before the Resource is changed.
TZKError VQSResource::Load(TZKFileObject* file, VQSValueServices* context) {
    std::int32_t kind = 0;
    std::int32_t group = -1;
    std::int32_t threshold = -1;
    std::int32_t loopPoint = -1;
    std::int32_t start = 0;
    std::int32_t end = -1;
    std::int32_t loopFlag = 2;
    float left = 1.0f;
    float right = 1.0f;
    std::int32_t nameLength = 0;
    if (!ReadRecordInt32(file, &kind) || !ReadRecordInt32(file, &group) ||
        !ReadRecordInt32(file, &threshold) || !ReadRecordInt32(file, &loopPoint) ||
        !ReadRecordInt32(file, &start) || !ReadRecordInt32(file, &end) || !ReadRecordInt32(file, &loopFlag) ||
        !ReadFloat(file, &left) || !ReadFloat(file, &right) || !ReadRecordInt32(file, &nameLength)) {
        return MakeErrorCode(1);
    }
    VWideString name;
    // A length of 0 means no name and nothing more to read; the name then stays empty and no
    // resource is reloaded.
    if (nameLength != 0 && !ReadRecordUnits(file, nameLength, &name)) return MakeErrorCode(1);
    leftVolume_.store(left);
    rightVolume_.store(right);
    VQSContext* opener = VQSContext::Of(context);
    std::int32_t reloaded = 0;
    if (name.IsEmpty() || kind == kNothingOwned) {
        ReleaseResource();
    } else if (kind == kImage) {
        reloaded = LoadImageFile(name.GetText(), opener);
    } else if (kind == kSound) {
        reloaded = LoadSoundFile(name.GetText(), threshold, opener);
    } else if (kind == kMidi) {
        reloaded = LoadMidiFile(name.GetText(), opener);
    }
    // The loader's nonzero code becomes the error, so a missing resource makes the whole load
    // fail.
    if (reloaded != 0) return MakeErrorCode(reloaded);
    if (TZKError error = soundSource_.Load(file, context)) return error;
    // Stored after the loaders and ReleaseResource have run, so nothing they do to these fields
    // remains. Play does not start here: CommitAllReference reads them once the references are
    // resolved.
    playGroup_.store(group);
    loopPoint_ = loopPoint;
    start_ = start;
    end_ = end;
    loopFlag_ = loopFlag;
    return nullptr;
}

std::int32_t VQSResource::DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices*) {
    VString line(kind_ == kImage ? "Image : " : kind_ == kSound ? "Sound : " : "[no-resource]");
    if (kind_ == kImage || kind_ == kSound)
        line.Append(VString::VStringFromWideText(fileName_.GetText(), -1));
    VQSDumpLines lines(buffer, depth);
    return lines.Add(line.GetText(), static_cast<std::uint32_t>(line.GetLength())) ? 0 : 1;
}

// Goes by the type of the held object and not by kind_. A wave gives a SoundInfo; anything else,
// an empty Resource included, gives an ImageInfo, filled with zeros when there is no image.
VQSObject* VQSResource::MakeInfo() {
    auto* animation = TZKDynamicCast<VZRAnimation>(held_, "VZRAnimation");
    const ImageBuffer* image = animation != nullptr ? animation->GetImage() : nullptr;
    auto* wave = image == nullptr ? TZKDynamicCast<VWaveSound>(held_, "VWaveSound") : nullptr;
    auto* info = new VQSStructure(wave != nullptr ? u"SoundInfo" : u"ImageInfo");
    if (info == nullptr) return nullptr;
    bool filled = false;
    if (image != nullptr) {
        const auto frames = static_cast<std::int64_t>(animation->GetFrameSequence().size());
        // The size can be negative and only its magnitude counts. It is widened before the sign
        // changes, as the lowest 32-bit value has no positive counterpart. A size of -1024 with 3
        // frames gives 3072 bytes in nResourceBytes.
        const std::int64_t bytes =
            image->imageSize < 0 ? -static_cast<std::int64_t>(image->imageSize) : image->imageSize;
        filled = SetIntegers(info, {{u"nFormatType", image->formatType},
                                    {u"nImageWidth", image->width},
                                    {u"nImageHeight", image->height},
                                    {u"nBitsPerPixel", image->bitsPerPixel},
                                    {u"nFrameCount", frames},
                                    {u"xHotSpot", animation->GetHotSpotX()},
                                    {u"yHotSpot", animation->GetHotSpotY()},
                                    {u"nResourceBytes", bytes * frames}});
    } else if (wave != nullptr && wave->GetFormat() != nullptr) {
        const WaveFormat* format = wave->GetFormat();
        const std::uint32_t bytes = wave->GetDataLength();
        // One block holds a sample for every channel: 176400 bytes with a blockAlign of 4 make
        // 44100 samples. A blockAlign of 0 would divide by zero, so the bytes are then counted as
        // samples.
        std::int64_t samples = format->blockAlign != 0 ? bytes / format->blockAlign : bytes;
        auto* stream = TZKDynamicCast<ZUBSoundStream>(held_, "ZUBSoundStream");
        auto* loaded = TZKDynamicCast<VQSSoundResource>(held_, "VQSSoundResource");
        // A sound that reports no data length would show no samples, so the count is taken from
        // its file instead.
        if (samples == 0 && loaded != nullptr) samples = loaded->GetFileSampleCount();
        filled = SetIntegers(info, {{u"nSamplesPerSec", format->samplesPerSec},
                                    {u"nChannelCount", format->channels},
                                    {u"nBitsPerSample", format->bitsPerSample},
                                    {u"nResourceBytes", bytes},
                                    {u"nSampleCount", samples},
                                    {u"nRewoundPosition", stream != nullptr ? stream->GetRewindPoint() : 0}});
    } else if (wave != nullptr) {
        // Without a format the same members are still set, to zero, so a script can read each of
        // them without first testing for it.
        filled = SetIntegers(info, {{u"nSamplesPerSec", 0},
                                    {u"nChannelCount", 0},
                                    {u"nBitsPerSample", 0},
                                    {u"nResourceBytes", 0},
                                    {u"nSampleCount", 0},
                                    {u"nRewoundPosition", 0}});
    } else {
        filled = SetIntegers(info, {{u"nFormatType", 0},
                                    {u"nImageWidth", 0},
                                    {u"nImageHeight", 0},
                                    {u"nBitsPerPixel", 0},
                                    {u"nFrameCount", 0},
                                    {u"xHotSpot", 0},
                                    {u"yHotSpot", 0},
                                    {u"nResourceBytes", 0}});
    }
    // A partly filled structure is never handed out: the null result reaches the script as the
    // out-of-memory error.
    if (!filled) {
        delete info;
        return nullptr;
    }
    return info;
}
