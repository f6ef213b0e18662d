// Describing, clipping and flipping regions of images.
#include <algorithm>

#include "foundation/image/image_buffer.h"
#include "foundation/image/image_buffer_layout.h"

// Makes a view without copying pixels: the result points into the source's pixels and palette, so
// it is usable only as long as they are. A null area means the whole source. When nothing is left
// after clipping, the result is 1 and the destination is not written.
std::int32_t ImageMakeSubImage(ImageBufferInfo* destination, const ImageBufferInfo* source,
                               const ImageArea* area) {
    if (source == nullptr) return 1;
    const ImageArea whole{0, 0, source->width, source->height};
    const ImageArea& a = area != nullptr ? *area : whole;
    // 64-bit values keep the sums below from overflowing with extreme areas.
    std::int64_t x = a.x, y = a.y, width = a.width, height = a.height;
    if (x < 0) {
        // The part left of the image is cut from the width before x moves to 0: x = -3 with width
        // 10 becomes x = 0 with width 7.
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    width = std::min<std::int64_t>(width, source->width - x);
    height = std::min<std::int64_t>(height, source->height - y);
    if (width <= 0 || height <= 0) return 1;
    // This size marks a record without the fields of ImageBuffer; the size tests in
    // ImageFlipVertical and IsSurfaceBuffer depend on it before they cast.
    destination->recordSize = kImageBufferInfoSize;
    destination->formatType = source->formatType;
    destination->reserved = source->reserved;
    destination->palette = source->palette;
    destination->paletteCount = source->paletteCount;
    destination->bitsPerPixel = source->bitsPerPixel;
    // The view's rows lie as far apart as the source's, however narrow the view is.
    destination->pitch = source->pitch;
    destination->flags = source->flags;
    destination->pixels = ImageRow(source, static_cast<std::int32_t>(y)) + x * source->bitsPerPixel / 8;
    destination->width = static_cast<std::int32_t>(width);
    destination->height = static_cast<std::int32_t>(height);
    destination->imageSize = static_cast<std::int32_t>(height * source->pitch);
    return 0;
}

// Finds the part of the source that remains visible when it is placed at the destination point (0,
// 0 when null) under the clip rectangle. The result is in source coordinates; the destination
// point itself is not adjusted. Null means nothing is visible, and out is then not written.
ImageArea* ImageClipRect(ImageArea* out, const ImageRect* clip, const ImageRect* sourceRect,
                         const ImagePoint* destination, const ImageSize* sourceSize) {
    std::int64_t x = 0, y = 0, right, bottom;
    if (sourceRect != nullptr) {
        x = std::max(sourceRect->left, 0);
        y = std::max(sourceRect->top, 0);
        // The rectangle's edges are inclusive, so one is added to get an exclusive end, in 64 bits
        // because the edge may be the largest 32-bit value.
        right = std::int64_t{sourceRect->right} + 1;
        bottom = std::int64_t{sourceRect->bottom} + 1;
    } else {
        if (sourceSize == nullptr) return nullptr;
        right = sourceSize->width;
        bottom = sourceSize->height;
    }
    if (sourceSize != nullptr) {
        right = std::min<std::int64_t>(right, sourceSize->width);
        bottom = std::min<std::int64_t>(bottom, sourceSize->height);
    }
    std::int64_t width = right - x, height = bottom - y;
    if (clip != nullptr) {
        const std::int64_t px = destination != nullptr ? destination->x : 0;
        const std::int64_t py = destination != nullptr ? destination->y : 0;
        // The far edges are cut first, while px and width still describe the same span. With px =
        // 95, width 10 and clip right 99 the last column is 104, so 5 columns go.
        width -= std::max<std::int64_t>(px + width - 1 - clip->right, 0);
        height -= std::max<std::int64_t>(py + height - 1 - clip->bottom, 0);
        if (px < clip->left) {
            // Columns hidden on the near side are skipped in the source too: px = -4 with clip
            // left 0 moves x on by 4 and takes 4 from the width.
            x += clip->left - px;
            width -= clip->left - px;
        }
        if (py < clip->top) {
            y += clip->top - py;
            height -= clip->top - py;
        }
    }
    if (width <= 0 || height <= 0) return nullptr;
    *out = ImageArea{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                     static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
    return out;
}

// No pixel moves: the record is pointed at its last row and walks backwards. With height 4 and
// pitch 32 the pixels advance 96 bytes and the pitch becomes -32, so row 3 is the former row 0.
// The start must be computed before the pitch changes sign.
std::int32_t ImageFlipVertical(ImageBufferInfo* image) {
    image->pixels = ImageRow(image, image->height - 1);
    image->pitch = -image->pitch;
    image->imageSize = -image->imageSize;
    // The line table is built from the pixels and pitch, so it is rebuilt after both have changed.
    if (image->recordSize == kImageBufferSize) ImageBuildLineTable(static_cast<ImageBuffer*>(image));
    return 0;
}
