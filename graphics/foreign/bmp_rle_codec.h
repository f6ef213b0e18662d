// Run-length coded Windows bitmaps (8-bit and 4-bit), which the bitmap loader leaves to the codec
// list: decoded into 8-bit palette pictures.
#pragma once

#include "platform/image_codec.h"

const platform::ImageCodec& BmpRleCodec();
