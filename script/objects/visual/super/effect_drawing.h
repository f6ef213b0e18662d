// What every effect draws from: the sprite's own image, where it is placed and the sprite's
// prepared draw block; and the plain transfer of an image part that several effects share.
#pragma once
#include <cstdint>

#include "graphics/draw/image_transfer.h"

struct VSuperDrawSource {
    const ImageBufferInfo* image;        // the sprite's image (children drawn into it); null: nothing
    ImagePoint placed;                   // destination − revolve centre, in target coordinates
    const ImageTransferParam* transfer;  // the sprite's prepared draw block
};

// The sprite's transfer flags for a transfer at whole-pixel positions without a matrix.
std::uint32_t PlainTransferFlags(const ImageTransferParam& transfer);

// Draws the part (inclusive, null: all) of the image with its top-left at (x, y), untransformed,
// with the flags and the transparency; the context's status.
std::int32_t DrawImagePart(ImageDrawContext* ctx, const ImageTransferParam& base,
                           const ImageBufferInfo* image, const ImageRect* part, std::int32_t x,
                           std::int32_t y, std::uint32_t flags, std::int32_t transparency);
