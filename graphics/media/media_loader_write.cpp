// The media loader's writers: the held image as a Windows bitmap, a layered document or any
// third-party codec's format, to a file object or by path through a temporary file.
#include <vector>

#include "graphics/foreign/foreign_codecs.h"
#include "graphics/media/bmp_file.h"
#include "graphics/media/media_loader.h"
#include "graphics/media/media_services.h"
#include "graphics/media/save_file.h"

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
    return SaveThroughTemporaryFile(path, [this](TZKFileObject* file) { return WriteBMP(file); });
}

TZKError VZRMediaLoader::SavePSDFile(const char* path) {
    if (GetImage() == nullptr) return MakeErrorCode(1);
    TZKError result = nullptr;
    const int saved = SaveThroughTemporaryFile(path, [this, &result](TZKFileObject* file) {
        result = SavePSD(file);
        return result == nullptr ? 0 : 1;
    });
    return result != nullptr ? result : saved != 0 ? MakeErrorCode(1) : nullptr;
}

int VZRMediaLoader::SaveForeignFile(const char* path, const char16_t* mimeType) {
    if (GetImage() == nullptr || FindForeignEncoder(mimeType) == nullptr) return 1;
    return SaveThroughTemporaryFile(
        path, [this, mimeType](TZKFileObject* file) { return SaveForeignStream(file, mimeType); });
}
