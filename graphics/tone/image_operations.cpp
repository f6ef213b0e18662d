/*
 * Doubles images, blends single pre-multiplied pixels and splits 32-bit images into colour and
 * alpha, with no state shared between the three. Doubling runs in two passes: source rows are
 * widened into the even output rows, then the odd rows are made from those finished rows. The
 * scalar row functions AverageRows and InterpolateRow also serve the SSE2 routines, which call
 * them for the pixels that do not fill a register.
 */
#include "graphics/tone/image_operations.h"

#include <algorithm>
#include <cstring>

#include "foundation/image/image_buffer_layout.h"
#include "foundation/system/processor.h"
#include "graphics/tone/enlarge_rows.h"

namespace {

bool SameSize(const ImageBufferInfo* a, const ImageBufferInfo* b) {
    return a->width == b->width && a->height == b->height;
}

void DuplicateRow(std::uint8_t* out, const std::uint8_t* in, std::int32_t width, std::size_t bytes) {
    for (std::int32_t x = 0; x < width; ++x, in += bytes, out += 2 * bytes) {
        std::memcpy(out, in, bytes);
        std::memcpy(out + bytes, in, bytes);
    }
}

}  // namespace

std::int32_t ImageEnlarge2xAs(ImageBufferInfo* dst, const ImageBufferInfo* src, bool interpolate, bool simd) {
    if (dst == nullptr || src == nullptr || dst->bitsPerPixel != src->bitsPerPixel ||
        static_cast<std::int64_t>(dst->width) != 2 * static_cast<std::int64_t>(src->width) ||
        static_cast<std::int64_t>(dst->height) != 2 * static_cast<std::int64_t>(src->height))
        return 3;
    const std::uint32_t depth = src->bitsPerPixel;
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32) return 3;
    const std::size_t bytes = depth / 8;
    const auto rowBytes = static_cast<std::size_t>(dst->width) * bytes;
    interpolate = interpolate && depth == 32;
    for (std::int32_t y = 0; y < src->height; ++y) {
        std::uint8_t* even = ImageRow(dst, 2 * y);
        if (!interpolate)
            DuplicateRow(even, ImageRow(src, y), src->width, bytes);
        else if (simd)
            InterpolateRowSse2(even, ImageRow(src, y), src->width);
        else
            InterpolateRow(even, ImageRow(src, y), src->width);
    }
    // This needs its own pass because an odd row reads the even row below it, which must already
    // be filled. For a source of height 3, row 1 averages rows 0 and 2, row 3 averages 2 and 4,
    // and row 5, with nothing below, copies row 4.
    for (std::int32_t y = 0; y < src->height; ++y) {
        std::uint8_t* odd = ImageRow(dst, 2 * y + 1);
        const std::uint8_t* above = ImageRow(dst, 2 * y);
        if (interpolate && y + 1 < src->height)
            (simd ? AverageRowsSse2 : AverageRows)(odd, above, ImageRow(dst, 2 * y + 2), rowBytes);
        else
            std::memcpy(odd, above, rowBytes);
    }
    return 0;
}

std::int32_t ImageEnlarge2x(ImageBufferInfo* dst, const ImageBufferInfo* src) {
    const std::uint32_t flags = GetProcessorFlags();
    // SSE changes the picture, from duplicated to interpolated pixels, while SSE2 changes only how
    // the interpolated rows are computed.
    return ImageEnlarge2xAs(dst, src, (flags & kProcessorSSE) != 0, (flags & kProcessorSSE2) != 0);
}

void AverageRows(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>((a[i] + b[i] + 1) >> 1);
}

void InterpolateRow(std::uint8_t* out, const std::uint8_t* in, std::int32_t width, std::int32_t from) {
    for (std::int32_t x = from; x < width; ++x) {
        // Pixel 0 is its own left neighbour, and averaging it with itself returns it unchanged.
        // Pixels P0 and P1 thus give P0, P0, their average, P1. Since x also fixes the output
        // position, callers that pass from still give pointers to the row start.
        const std::uint8_t* left = in + 4 * std::max(x - 1, 0);
        AverageRows(out + 8 * x, left, in + 4 * x, 4);
        std::memcpy(out + 8 * x + 4, in + 4 * x, 4);
    }
}

std::uint32_t ImageBlendPremultiplied(std::uint32_t a, std::uint32_t b) {
    // keep is the share of a that shows through b. With a opaque white and b = 0x80400000, keep is
    // 127, each channel of a contributes 127, and red becomes 64 + 127 = 191, giving 0xFFBF7F7F.
    const std::uint32_t keep = 255 - (b >> 24);
    std::uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t c = ((b >> shift) & 0xFF) + ((((a >> shift) & 0xFF) * keep + 128) >> 8);
        // Without the limit, a colour larger than its alpha permits could carry into the next
        // channel.
        result |= std::min<std::uint32_t>(c, 255) << shift;
    }
    // The transparencies are multiplied and the product turned back into alpha, so the result is
    // 255 whenever a or b is opaque.
    const std::uint32_t alpha = 255 - (((255 - (a >> 24)) * keep + 128) >> 8);
    return result | alpha << 24;
}

std::int32_t ImageSplitAlpha(ImageBufferInfo* colour, ImageBufferInfo* alpha, const ImageBufferInfo* src,
                             std::uint32_t flags) {
    if (src == nullptr || src->bitsPerPixel != 32) return 1;
    if (colour != nullptr &&
        ((colour->bitsPerPixel != 24 && colour->bitsPerPixel != 32) || !SameSize(colour, src)))
        return 1;
    if (alpha != nullptr && (alpha->bitsPerPixel != 8 || !SameSize(alpha, src))) return 1;
    const bool unmultiply = (flags & kSplitUnmultiply) != 0;
    for (std::int32_t y = 0; y < src->height; ++y) {
        const std::uint8_t* in = ImageRow(src, y);
        if (alpha != nullptr) {
            std::uint8_t* out = ImageRow(alpha, y);
            // in is indexed here and not advanced, because the colour loop below starts from the
            // same pixel.
            for (std::int32_t x = 0; x < src->width; ++x) out[x] = in[4 * x + 3];
        }
        if (colour == nullptr) continue;
        const std::size_t step = colour->bitsPerPixel / 8;
        std::uint8_t* out = ImageRow(colour, y);
        for (std::int32_t x = 0; x < src->width; ++x, in += 4, out += step) {
            const std::uint32_t a = in[3];
            // Alpha 0 would divide by zero below, so the colour image keeps what it held at this
            // pixel.
            if (unmultiply && a == 0) continue;
            std::memcpy(out, in, step);
            if (!unmultiply || a == 255) continue;
            // The factor is 2^24 / a, so colour 64 at alpha 128 gives (64 * 131072) >> 16 = 128.
            // The largest product, 255 * 2^24 at alpha 1, still fits 32 bits, and the clamp
            // catches colours greater than their alpha.
            const std::uint32_t factor = (1u << 24) / a;
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<std::uint8_t>(std::min<std::uint32_t>((in[k] * factor) >> 16, 255));
        }
    }
    return 0;
}
