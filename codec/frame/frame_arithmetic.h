// Whole-image and block routines of the codecs on 24- and 32-bit images: copies, averages,
// halving, the block measures of the motion search and the 1-2-1 smoothing filter. A block is an
// image record pointing into a frame.
#pragma once
#include <cstdint>

#include "foundation/image/image_buffer.h"

// Returned by SumAbsoluteDifference for images that cannot be compared.
constexpr std::uint32_t kIncomparableImages = 0x7FFFFFFF;

// The sum over pixels and colour channels of the squared deviation from the channel's mean.
std::int32_t MeasureBlockVariance(const ImageBufferInfo* block);
// The same for the difference block - other.
std::uint32_t MeasureBlockDifference(const ImageBufferInfo* block, const ImageBufferInfo* other);
// The sum of |image - other| over the blue, green and red bytes of every pixel, on every
// processor; kIncomparableImages when the sizes differ or a depth is not 24 or 32.
std::uint32_t SumAbsoluteDifference(const ImageBufferInfo* image, const ImageBufferInfo* other);
// Every colour byte (all four at 32 bits) shifted right by one.
void HalveImage(ImageBufferInfo* image);
// Same depth: rows whole; 24 and 32 bits: the first three bytes of each pixel (a 32-bit
// destination keeps its fourth). A source without pixels clears the destination. 0, or 1 when
// the sizes differ or a depth is not 24 or 32.
std::int32_t CopyImagePixels(ImageBufferInfo* destination, const ImageBufferInfo* source);
// Every colour byte (a + b) >> 1; all four bytes when the three images have 32 bits. 0 or 1.
std::int32_t AverageImages(ImageBufferInfo* destination, const ImageBufferInfo* first,
                           const ImageBufferInfo* second);
// The 1-2-1 filter across and then down, rounding every average down on every processor, for
// 32-bit images of at least 2 x 2 pixels (others are copied from a source). The source defaults
// to the destination. With block flags (one byte per 16 x 16 block in raster order) every run of
// blocks flagged 0 in a block row is smoothed as its own region and other blocks are not written.
void SmoothImage(ImageBufferInfo* destination, const ImageBufferInfo* source, const std::uint8_t* blockFlags);
