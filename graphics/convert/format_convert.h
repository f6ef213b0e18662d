// Conversion of an image's pixels into another image of the same size and another format: true
// colour of 24 or 32 bits, grey, palette images of 1, 4 or 8 bits, 15-bit colour, and the
// luminance and hue colour models.
#pragma once
#include <cstdint>

#include "foundation/image/image_buffer.h"

// 0, or 1 when the sizes differ, the pair of formats is not supported or a palette that the
// conversion needs is missing; nothing is written then. The third argument is not used.
std::int32_t ImageConvertFormat(ImageBufferInfo* dst, const ImageBufferInfo* src, std::int32_t reserved);

// Makes ImageConvertFormat the image buffers' converter into 32 bits.
void RegisterImageFormatConverter();
