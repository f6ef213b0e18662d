// The uncompressed 32-bit bitmap file that a save file may start with as its thumbnail.
#pragma once
#include <cstdint>

#include "foundation/image/image_buffer.h"

class TZKFileObject;

// The two headers' size: the pixels start right after them.
inline constexpr std::uint32_t kBitmapHeadersSize = 54;

// Writes a 32-bit image as a bitmap file at the file's position: the file header, the information
// header (height positive: the bottom row first), then the rows from the lowest address upwards.
// False when a write comes back short or the image is not 32-bit.
bool WriteBitmapFile(TZKFileObject* file, const ImageBufferInfo& image);

// Releases an image buffer held by a unique_ptr.
struct ImageBufferReleaser {
    void operator()(ImageBuffer* image) const { ImageRelease(image); }
};
