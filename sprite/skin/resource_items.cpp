// The resource items of a skin: images through the media loader, sounds as WAVE files or as the
// sound of the system's own image/animation files.
#include <cstring>

#include "codec/file/jvk_file.h"
#include "graphics/media/media_loader.h"
#include "sound/stream/zub_sound_stream.h"
#include "sprite/base/image_sprite.h"
#include "sprite/skin/form_resource_manager.h"
#include "sprite/skin/skin_messages.h"

namespace {

// Sounds shorter than this are decoded whole when loaded; longer ones are decoded as they play.
constexpr std::uint32_t kStaticSoundSamples = 100000;
// A failed image stands as a blank image of this size.
constexpr std::int32_t kBlankImageSide = 16;

VString ItemMessage(const char* tag, const VString& source, const char* what) {
    VString message = ConcatTextAndString(tag, source);
    message.AppendText(what);
    return message;
}

// Whether the open entry starts as a RIFF/WAVE file; the entry is back at its start.
bool IsWaveFile(TZKFileObject& entry) {
    char header[12] = {};
    const bool wave = entry.Read(header, sizeof header) == sizeof header &&
                      std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WAVE", 4) == 0;
    entry.Seek(0, kSeekBegin);
    return wave;
}

// The stream mode that the "way" attribute asks for; "auto" (or any other word) decides by the
// sound's length, read from the file's header records. False when the entry has no sound.
bool ChooseStreamMode(TZKFileObject& entry, const VWideString& way, ZUBSoundStream::Mode* mode) {
    if (way.Compare(u"static") == 0) {
        *mode = ZUBSoundStream::kNotStreaming;
        return true;
    }
    if (way.Compare(u"dynamic") == 0) {
        *mode = ZUBSoundStream::kStreamMemory;
        return true;
    }
    JVKFile file;
    if (file.Open(&entry, kJVKOpenHeader) != nullptr || (file.flags & kJVKHasSoundInfo) == 0) return false;
    *mode = file.soundInfo.sampleCount < kStaticSoundSamples ? ZUBSoundStream::kNotStreaming
                                                             : ZUBSoundStream::kStreamMemory;
    file.Close();
    entry.Seek(0, kSeekBegin);
    return true;
}

// The sound of the open entry, or null when it holds none that can be played.
std::unique_ptr<VWaveSound> OpenSound(TZKFileObject& entry, const VWideString& way) {
    if (IsWaveFile(entry)) {
        std::unique_ptr<VWaveSound> sound(new VWaveSound);
        if (sound == nullptr || sound->ReadWaveFile(&entry) != nullptr) return nullptr;
        return sound;
    }
    ZUBSoundStream::Mode mode = ZUBSoundStream::kNotStreaming;
    if (!ChooseStreamMode(entry, way, &mode)) return nullptr;
    std::unique_ptr<ZUBSoundStream> stream(new ZUBSoundStream);
    if (stream == nullptr || stream->Open(&entry, mode) != nullptr) return nullptr;
    return stream;
}

}  // namespace

std::int32_t VFormResourceManager::LoadResourceItem(const VDescription& element, JVKOPArchive& archive) {
    if (element.GetTag().Compare(u"image") == 0) return LoadImageItem(element, archive);
    if (element.GetTag().Compare(u"sound") == 0) return LoadSoundItem(element, archive);
    return 1;
}

std::int32_t VFormResourceManager::LoadImageItem(const VDescription& element, JVKOPArchive& archive) {
    VWideString id, source;
    element.GetString(id, u"id", nullptr);
    element.GetString(source, u"src", nullptr);
    const VString path = VString::VStringFromWideText(source.GetText(), -1);
    std::unique_ptr<VZRMediaLoader> image(new VZRMediaLoader);
    if (image == nullptr) return 1;
    const char* failure = nullptr;
    if (archive.DescendFileByPath(path.GetText(), nullptr, false) != 0) {
        failure = kSkinCannotOpen;
    } else {
        const bool loaded = image->LoadMediaStream(&archive, 0, 0) == nullptr;
        // A check value that does not match means the image came from damaged data.
        if (archive.AscendFile() != 0 || !loaded) failure = kSkinCannotRead;
    }
    if (failure != nullptr) {
        OnError(ItemMessage(kSkinImageTag, path, failure).GetText());
        image->DeleteImage();
        image->CreateImage(kImageFormatAlphaRGB, kBlankImageSide, kBlankImageSide, 32, 0);
    }
    AddResource(id, std::move(image));
    return failure != nullptr ? 1 : 0;
}

std::int32_t VFormResourceManager::LoadSoundItem(const VDescription& element, JVKOPArchive& archive) {
    VWideString id, source, way;
    element.GetString(id, u"id", nullptr);
    element.GetString(source, u"src", nullptr);
    element.GetString(way, u"way", u"auto");
    const VString path = VString::VStringFromWideText(source.GetText(), -1);
    if (archive.DescendFileByPath(path.GetText(), nullptr, false) != 0) {
        OnError(ItemMessage(kSkinSoundTag, path, kSkinCannotOpen).GetText());
        return 1;
    }
    std::unique_ptr<VWaveSound> sound = OpenSound(archive, way);
    archive.AscendFile();
    if (sound == nullptr) {
        OnError(ItemMessage(kSkinSoundTag, path, kSkinCannotRead).GetText());
        return 1;
    }
    return AddResource(id, std::move(sound));
}
