/*
 * Covers the view with copies of one image, row by row, cutting those that cross its edges so that
 * only visible pieces reach DrawImagePart.
 */
#include "script/objects/visual/super/tile_effect.h"

#include <algorithm>

#include "script/objects/visual/super/degree_steps.h"

void DrawTileImage(ImageDrawContext* ctx, const VSuperDrawSource& source, ImageSize view, ImagePoint offset) {
    const ImageBufferInfo* image = source.image;
    // With a zero width or height the loops below would never advance.
    if (image == nullptr || image->width <= 0 || image->height <= 0) return;
    const std::uint32_t flags = PlainTransferFlags(*source.transfer);
    const auto transparency = static_cast<std::int32_t>(source.transfer->transparency);
    const std::int32_t w = image->width, h = image->height;
    for (std::int32_t y = WrapTileOffset(offset.y, h); y < view.height; y += h) {
        const std::int32_t top = std::max(0, -y);
        const std::int32_t bottom = std::min(h, view.height - y) - 1;
        for (std::int32_t x = WrapTileOffset(offset.x, w); x < view.width; x += w) {
            // With w 100, view width 250 and x starting at −30, copies begin at −30, 70 and 170;
            // the first draws columns 30 to 99, the last 0 to 79, both ends inclusive.
            const std::int32_t left = std::max(0, -x);
            const std::int32_t right = std::min(w, view.width - x) - 1;
            const ImageRect part{left, top, right, bottom};
            DrawImagePart(ctx, *source.transfer, image, &part, source.placed.x + x + left,
                          source.placed.y + y + top, flags, transparency);
        }
    }
}
