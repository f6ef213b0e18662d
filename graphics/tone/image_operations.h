// Further whole-image operations of the image library: doubling, blending one pre-multiplied
// pixel over another, and splitting an image into colour and alpha.
#pragma once
#include <cstdint>

#include "foundation/image/image_buffer.h"

// dst must be exactly twice src in both directions and of its depth (8, 16, 24 or 32): else 3.
// The plain form duplicates every pixel and row; with SSE a 32-bit image is interpolated instead.
std::int32_t ImageEnlarge2x(ImageBufferInfo* dst, const ImageBufferInfo* src);
// The same with the form given: interpolate applies to 32-bit images only, and simd takes the
// SSE2 rows of the interpolation, which give the same bytes.
std::int32_t ImageEnlarge2xAs(ImageBufferInfo* dst, const ImageBufferInfo* src, bool interpolate, bool simd);

// Pixel b (0xAARRGGBB, colour multiplied by alpha) over pixel a.
std::uint32_t ImageBlendPremultiplied(std::uint32_t a, std::uint32_t b);

constexpr std::uint32_t kSplitUnmultiply = 1;  // divide the colour of part-transparent pixels by alpha

// A 32-bit src into a 24- or 32-bit colour image and an 8-bit alpha image, each optional and each
// of src's size: 0, or 1 when a depth or size does not fit.
std::int32_t ImageSplitAlpha(ImageBufferInfo* colour, ImageBufferInfo* alpha, const ImageBufferInfo* src,
                             std::uint32_t flags);
