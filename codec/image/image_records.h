// The image records a decoder writes to and reads from: row order, pixel size and memory extent.
#pragma once
#include <cstdint>

#include "foundation/image/image_buffer.h"

// The record addressed from the image's first coded row: bottom-up (last row, negated pitch)
// when the sign of the coded height and the row-order bit of the decode flags disagree.
ImageBufferInfo OrientedCopy(const ImageBufferInfo& image, std::int32_t codedHeight, std::uint32_t flags);
inline std::uint32_t BytesPerPixel(const ImageBufferInfo& image) {
    return image.bitsPerPixel / 8;
}
// Rows at least as far apart as the width's pixels need.
bool HasRowRoom(const ImageBufferInfo& image);
// Whether the pixel memory of the two images overlaps.
bool Overlap(const ImageBufferInfo& a, const ImageBufferInfo& b);
