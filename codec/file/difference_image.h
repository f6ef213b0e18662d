// The pixel operations that define difference frames, on two images of 24 or 32 bits per pixel
// and the same size; the first is changed in place, row by row through each image's own pitch.
#pragma once
#include <cstdint>

#include "foundation/image/image_buffer.h"

// Every byte becomes image - other modulo 256: 0, or 1 for incompatible images.
std::int32_t SubtractImage(ImageBufferInfo* image, const ImageBufferInfo* other);
// Every byte becomes image + difference modulo 256 (undoes SubtractImage): 0 or 1.
std::int32_t AddDifferenceImage(ImageBufferInfo* image, const ImageBufferInfo* difference);
// Every colour byte becomes (image - other) / 2 truncated, as a signed byte. The result is the
// largest change of the difference between consecutive pixels in scan order over the colour
// channels (alpha too when the image has the alpha flag), or 512 for incompatible images.
std::int32_t HalveDifferenceImage(ImageBufferInfo* image, const ImageBufferInfo* other);
