// Composition of a colour image and a separate 8-bit alpha image into a 32-bit image whose colour
// is multiplied by its alpha (format 0x04000001).
#pragma once
#include <cstdint>

#include "foundation/image/image_buffer.h"

// Mode flags.
constexpr std::uint32_t kComposeMultiply = 1;  // multiply the colour by the alpha byte
constexpr std::uint32_t kComposeOffset = 2;    // add the offset argument to the alpha
constexpr std::uint32_t kComposeScale = 4;     // scale the alpha by the scale argument / 16

// Without src or alpha: multiplies dst's colour by its own alpha in place (dst must be 32 bits,
// format 0x04000001). Otherwise composes over the smallest width and height of the three images
// (dst 32 bits, alpha 8 bits, src 24 or 32 bits). 0, or 1 when the depths do not fit. The
// rounding follows the processor form chosen from the processor flags.
std::int32_t ImageComposeAlpha(ImageBufferInfo* dst, const ImageBufferInfo* src, const ImageBufferInfo* alpha,
                               std::uint32_t mode, std::int32_t offset, std::int32_t scale);
