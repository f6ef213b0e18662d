// The media loader's writers: the held image as a Windows bitmap, a layered document or any
// third-party codec's format, to a file object or by path through a temporary file.
#include <vector>

#include "graphics/foreign/foreign_codecs.h"
#include "graphics/image/replace_file.h"
#include "graphics/media/bmp_file.h"
#include "graphics/media/media_loader.h"
#include "graphics/media/media_services.h"

namespace {

// A writer's 0 or 1 as the error of a file replacement.
TZKError AsError(int result) {
    return result == 0 ? nullptr : MakeErrorCode(1);
}

}  // namespace

int VZRMediaLoader::WriteBMP(TZKFileObject* file) {
    const ImageBuffer* held = GetImage();
    return held != nullptr ? WriteBmpFile(file, *held) : 1;
}

int VZRMediaLoader::SaveForeignStream(TZKFileObject* file, const char16_t* mimeType) {
    const MediaServicesScope services;
    const ImageBuffer* held = GetImage();
    const platform::ImageCodec* codec = FindForeignEncoder(mimeType);
    std::vector<std::uint8_t> scratch;
    platform::PictureSource picture;
    if (held == nullptr || codec == nullptr || !DescribeForeignPicture(*held, scratch, &picture)) return 1;
    std::vector<std::uint8_t> encoded;
    if (codec->Encode(picture, encoded) != 0) return 1;
    return file->Write(encoded.data(), static_cast<std::uint32_t>(encoded.size())) == encoded.size() ? 0 : 1;
}

int VZRMediaLoader::WriteBMPFile(const char* path) {
    if (GetImage() == nullptr) return 1;
    return ReplaceFileWith(path, [this](TZKFileObject* file) { return AsError(WriteBMP(file)); }) == nullptr
               ? 0
               : 1;
}

TZKError VZRMediaLoader::SavePSDFile(const char* path) {
    if (GetImage() == nullptr) return MakeErrorCode(1);
    return ReplaceFileWith(path, [this](TZKFileObject* file) { return SavePSD(file); });
}

int VZRMediaLoader::SaveForeignFile(const char* path, const char16_t* mimeType) {
    if (GetImage() == nullptr || FindForeignEncoder(mimeType) == nullptr) return 1;
    const TZKError result = ReplaceFileWith(
        path, [this, mimeType](TZKFileObject* file) { return AsError(SaveForeignStream(file, mimeType)); });
    return result == nullptr ? 0 : 1;
}
