// An image buffer held by one owner, released when the owner lets go.
#pragma once
#include <memory>

#include "foundation/image/image_buffer.h"

struct ImageBufferRelease {
    void operator()(ImageBuffer* image) const { ImageRelease(image); }
};
using OwnedImage = std::unique_ptr<ImageBuffer, ImageBufferRelease>;
