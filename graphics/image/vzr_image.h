// The engine image object: holds one image buffer and notes whether it must release it. It loads
// still images of the system's own format, whole or reduced to fit a size, reporting progress.
// Loaded images keep their rows bottom-up in memory and are addressed top-down through a
// negative pitch.
#pragma once
#include <cstdint>

#include "codec/image/decoder.h"
#include "codec/image/encoder_parameter.h"
#include "foundation/core/error.h"
#include "foundation/image/image_buffer.h"
#include "foundation/object/object.h"
#include "foundation/stream/file_object.h"

class VZRImage;
class JVKAnimationWriter;

// (image being loaded, caller's parameter, blocks done, blocks in all): non-zero cancels.
using VZRProgressCallback = std::int32_t (*)(VZRImage* image, std::uintptr_t parameter, std::uint32_t done,
                                             std::uint32_t total);

// Ownership of the held image.
constexpr std::uint32_t kVZRImageBorrowed = 0;
constexpr std::uint32_t kVZRImageView = 1;
constexpr std::uint32_t kVZRImageOwned = 2;

// Options of LoadJVKImageToFit.
constexpr std::uint32_t kFitAcceptFullImage = 0x1;
constexpr std::uint32_t kFitScaleDown = 0x2;
constexpr std::uint32_t kFitNeverReduce = 0x4;

// Messages of the loaders.
extern const char* const kVZRMessageCannotOpen;
extern const char* const kVZRMessageNoBuffer;
extern const char* const kVZRMessageUnsupported;
extern const char* const kVZRMessageDecodeFailed;
extern const char* const kVZRMessageNoHeader;
extern const char* const kVZRMessageNoImageData;
extern const char* const kVZRMessageNoPreview;
extern const char* const kVZRMessageImageNotFound;

// A decoder that reports its progress through the image's callback.
class VZRImageDecoder : public JVKOPDecoder {
    TZK_DECLARE_CLASS(VZRImageDecoder, JVKOPDecoder)
public:
    VZRImageDecoder(VZRImage* owner, VZRProgressCallback callback, std::uintptr_t parameter)
        : owner_(owner), callback_(callback), parameter_(parameter) {}
    std::int32_t OnDecodedBlock(std::int32_t row, std::int32_t column, void* scratch) override;

private:
    VZRImage* owner_;
    VZRProgressCallback callback_;
    std::uintptr_t parameter_;
};

class VZRImage : public TZKObject {
    TZK_DECLARE_CLASS(VZRImage, TZKObject)
public:
    VZRImage() = default;
    VZRImage(const VZRImage&) = delete;
    VZRImage& operator=(const VZRImage&) = delete;
    ~VZRImage() override;

    // Holds the image (may be null) borrowed, after releasing a held image that is not.
    virtual void AttachImage(ImageBuffer* image);
    // Holds a view of the source's rectangle (null: all of it); empty without a source.
    virtual void CreateClipImage(const ImageBufferInfo* source, const ImageRect* rect);
    virtual ImageBuffer* CreateImage(std::uint32_t formatType, std::int32_t width, std::int32_t height,
                                     std::uint32_t bitsPerPixel, std::uint32_t flags);
    virtual ImageBuffer* CopyImage(const ImageBufferInfo* image, std::uint32_t flags);
    virtual TZKError LoadJVKImage(TZKFileObject* file, VZRProgressCallback callback,
                                  std::uintptr_t parameter);
    // Releases the held image unless borrowed: ImageRelease's result, else 0.
    virtual std::int32_t DeleteImage();

    // Loads the image, its preview or its one-pixel-per-block reduction to fit the maximum size;
    // the full size goes to `size` when given.
    TZKError LoadJVKImageToFit(TZKFileObject* file, std::uint32_t maxWidth, std::uint32_t maxHeight,
                               std::uint32_t options, ImageSize* size, VZRProgressCallback callback,
                               std::uintptr_t parameter);

    // Saves the held image as a still image: coding 0 gamma, 1 Huffman, other arithmetic code;
    // flags bit 0 keeps the stored row order (a negative height); encoder parameters make it
    // lossy. Null, 1 without an image, or the writer's error.
    TZKError SaveJVKImage(TZKFileObject* file, std::uint32_t coding, std::uint32_t flags,
                          const JVKOPEncoderParameter* parameter);
    // The same into the file at the path, written beside it under a temporary name and renamed
    // over it once complete: a failed save leaves the old file whole.
    TZKError SaveJVKImageFile(const char* path, std::uint32_t coding, std::uint32_t flags,
                              const JVKOPEncoderParameter* parameter);

    ImageBuffer* GetImage() const { return image_; }
    std::uint32_t GetOwnership() const { return ownership_; }

private:
    // Creates the owned buffer for the record, decodes the frame the file stands in into it:
    // null or a message.
    TZKError DecodeInto(TZKFileObject* frame, const JVKImageInfo& info, std::int32_t width,
                        std::int32_t height, const std::uint8_t* palette, bool hasPalette,
                        std::uint32_t flags, VZRProgressCallback callback, std::uintptr_t parameter);
    // Draws the held image scaled into a new buffer that fits, replacing it when that works.
    void ScaleToFit(std::uint32_t maxWidth, std::uint32_t maxHeight);

    ImageBuffer* image_ = nullptr;
    std::uint32_t ownership_ = kVZRImageBorrowed;
};

// A new 32-bit buffer holding the image drawn scaled by the factor (each side rounded to the
// nearest pixel, at least 1; a key colour becomes alpha), or null when it cannot be made.
ImageBuffer* CreateScaledImage(ImageBuffer* image, double scale);

// The image information of a saved image (lossy with the transformation when asked).
JVKImageInfo MakeSavedImageInfo(const ImageBufferInfo& image, std::uint32_t coding, std::uint32_t flags,
                                bool lossy, std::uint32_t lossyTransformation);
// Writes the image's palette and the image as the next frame, top-down unless flags bit 0.
TZKError WriteSavedFrame(JVKAnimationWriter* writer, ImageBuffer* image, std::uint32_t flags);
