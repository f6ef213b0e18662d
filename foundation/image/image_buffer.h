// Image buffers: reference-counted, 16-byte aligned pixel blocks on the image heap, and the
// image-information record through which codecs, drawing and 3D exchange pictures. A record may
// also describe a rectangle of another picture without owning pixels.
#pragma once
#include <cstdint>
#include <memory>

namespace platform {
class Surface;
}

// Record sizes as callers and plug-ins see them; operations that need the buffer part test them.
constexpr std::uint32_t kImageBufferInfoSize = 48;
constexpr std::uint32_t kImageBufferSize = 72;

// Format type: the low 24 bits are the colour model.
constexpr std::uint32_t kImageFormatRGB = 1;
constexpr std::uint32_t kImageFormatPalette = 0x1000000;
constexpr std::uint32_t kImageFormatKeyColour = 0x2000000;
constexpr std::uint32_t kImageFormatAlpha = 0x4000000;

constexpr std::uint32_t kImageCreateSurface = 0x01;  // drawable by the platform (an off-screen surface)
constexpr std::uint32_t kImageCreateView = 0x10;     // ImageCreateBufferFrom: always a view

struct ImageBufferInfo {
    std::uint32_t recordSize;  // kImageBufferInfoSize or kImageBufferSize
    std::uint32_t formatType;
    std::uint32_t reserved;
    std::uint8_t* pixels;  // first byte of row 0
    std::uint32_t* palette;
    std::uint32_t paletteCount;
    std::int32_t width;
    std::int32_t height;
    std::uint32_t bitsPerPixel;  // 1, 4, 8, 16, 24 or 32
    std::int32_t pitch;          // negative when rows go towards lower addresses
    std::int32_t imageSize;
    std::uint32_t flags;
};

// In the 16 bytes before it lie the raw heap block's address and the reference count (the number
// of references minus one). The line table follows the record, then the palette, then the pixels
// of a buffer that is not a surface.
struct ImageBuffer : ImageBufferInfo {
    std::uint32_t creationFlags;
    platform::Surface* surface;  // the device context of a surface buffer
    std::uint8_t** lineTable;    // row addresses
    std::int32_t widthMask;      // the largest 2^k - 1 not above the width
    std::int32_t heightMask;
    ImageBuffer* source;  // the buffer whose pixels a view shows, held by a reference
};

struct ImageRect {  // inclusive edges
    std::int32_t left, top, right, bottom;
};
struct ImageArea {
    std::int32_t x, y, width, height;
};
struct ImagePoint {
    std::int32_t x, y;
};
struct ImageSize {
    std::int32_t width, height;
};

// Width and height below 1 become 1. Null when a size overflows or memory is exhausted.
ImageBuffer* ImageCreateBuffer(std::uint32_t formatType, std::int32_t width, std::int32_t height,
                               std::uint32_t bitsPerPixel, std::uint32_t creationFlags);
// A region (the whole image for null) as a view when the source has 32 bits per pixel or flags
// has kImageCreateView, else converted into a new 32-bit buffer. A view holds a reference on a
// source that is a buffer. Null for an empty region, or for a conversion while no converter is
// registered.
ImageBuffer* ImageCreateBufferFrom(const ImageBufferInfo* source, const ImageRect* rect, std::uint32_t flags);
// A new buffer with a copy of the picture (same format, size, depth and row order).
ImageBuffer* ImageDuplicateBuffer(const ImageBufferInfo* source, std::uint32_t creationFlags);
// 0, or 1 when the argument is not a buffer (null, not 16-byte aligned, or a record below 72).
std::int32_t ImageAddRef(ImageBufferInfo* image);
// Gives up a reference; the last frees the buffer. 0, or 1 when the argument is not a buffer.
std::int32_t ImageRelease(ImageBufferInfo* image);
inline std::int32_t ImageDeleteBuffer(ImageBufferInfo* image) {
    return ImageRelease(image);
}

// One reference on a buffer, given up when the holder goes.
struct ImageReleaser {
    void operator()(ImageBuffer* image) const { ImageRelease(image); }
};
using ImageReference = std::unique_ptr<ImageBuffer, ImageReleaser>;

// The graphics subsystem's format conversion into a new 32-bit buffer of the source's size.
using ImageFormatConverter = std::int32_t (*)(ImageBuffer* destination, const ImageBufferInfo* source,
                                              std::int32_t);
void SetImageFormatConverter(ImageFormatConverter converter);

// Describes a rectangle of the source (null: all of it), clipped to it, without copying: 0, or 1
// when there is no source or nothing remains.
std::int32_t ImageMakeSubImage(ImageBufferInfo* destination, const ImageBufferInfo* source,
                               const ImageArea* area);
inline std::int32_t ImageGetSubImage(ImageBufferInfo* destination, const ImageBufferInfo* source,
                                     const ImageArea* area) {
    return ImageMakeSubImage(destination, source, area);
}
// The part of a source rectangle that a transfer to the destination point leaves inside the clip;
// the out area, or null when nothing remains.
ImageArea* ImageClipRect(ImageArea* out, const ImageRect* clip, const ImageRect* sourceRect,
                         const ImagePoint* destination, const ImageSize* sourceSize);
// Reverses the row order in the description: row 0 becomes the last row in memory.
std::int32_t ImageFlipVertical(ImageBufferInfo* image);

// 0 outside the image or at an unsupported depth.
std::uint32_t ImageGetPixel(const ImageBufferInfo* image, std::int32_t x, std::int32_t y);
// 0, or 1 outside the image or at an unsupported depth.
std::int32_t ImageSetPixel(ImageBufferInfo* image, std::int32_t x, std::int32_t y, std::uint32_t value);
// Every pixel at 8, 16, 24 or 32 bits: 0, or 1 for a record below 72 or another depth.
std::int32_t ImageFill(ImageBufferInfo* image, std::uint32_t value);

// The device context of a surface buffer, else null.
platform::Surface* ImageGetDC(ImageBufferInfo* image);
// Draws the image (or its inclusive source rectangle) at x, y of the device context, stretched to
// the size when one is given: 0, or 1 on failure.
std::int32_t ImageBlitToDC(platform::Surface* deviceContext, const ImageBufferInfo* image, std::int32_t x,
                           std::int32_t y, const ImageSize* size, const ImageRect* sourceRect);
