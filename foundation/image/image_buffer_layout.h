// Between the image-buffer files: the words in front of a buffer and its row addressing.
#pragma once
#include <atomic>
#include <cstdint>

#include "foundation/image/image_buffer.h"

// The 16 bytes in front of a buffer record.
struct ImageBufferPrefix {
    void* block;              // the raw heap block
    std::int32_t references;  // references minus one
};

inline ImageBufferPrefix* PrefixOf(const ImageBufferInfo* image) {
    return reinterpret_cast<ImageBufferPrefix*>(reinterpret_cast<std::uintptr_t>(image) - 16);
}

// Non-null, 16-byte aligned and at least the buffer record's size.
inline bool IsImageBuffer(const ImageBufferInfo* image) {
    return image != nullptr && (reinterpret_cast<std::uintptr_t>(image) & 15) == 0 &&
           image->recordSize >= kImageBufferSize;
}

// The address of row y, counted in 64 bits.
inline std::uint8_t* ImageRow(const ImageBufferInfo* image, std::int32_t y) {
    return image->pixels + static_cast<std::int64_t>(y) * image->pitch;
}

// Bytes per row of an image of its own: (width × depth) rounded up to 16 bytes.
inline std::int64_t ImagePitchFor(std::int64_t width, std::int64_t bitsPerPixel) {
    return (width * bitsPerPixel + 127) / 128 * 16;
}

// The area of an inclusive rectangle; sizes beyond 32 bits are held at the largest value.
inline ImageArea AreaOfRect(const ImageRect& r) {
    auto extent = [](std::int64_t low, std::int64_t high) {
        return static_cast<std::int32_t>(high + 1 - low > INT32_MAX ? INT32_MAX : high + 1 - low);
    };
    return ImageArea{r.left, r.top, extent(r.left, r.right), extent(r.top, r.bottom)};
}

// Fills the line table from the pixels and pitch, and the masks from the size.
void ImageBuildLineTable(ImageBuffer* image);
