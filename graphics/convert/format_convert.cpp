/*
 * Converts pixels between two images of equal size. ImageConvertFormat checks both records, then
 * picks one of three routes: a direct true-colour-to-grey formula, ConvertByDepth for pairs told
 * apart mainly by their bit depth, or ConvertModel for RGB to or from the luminance and hue
 * models. The first two run through EachPixel, which reads a value, passes it to a small function
 * and stores the result; ConvertModel works on whole rows of 32-bit pixels. The refusals come
 * before the first pixel is written, and nothing is kept between calls.
 */
#include "graphics/convert/format_convert.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/image/image_buffer_layout.h"
#include "foundation/system/processor.h"
#include "graphics/convert/colour_model_forms.h"
#include "graphics/convert/colour_models.h"
#include "graphics/convert/colour_reduction.h"
#include "graphics/convert/pixel_access.h"

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000;

// Only the low 24 bits of formatType are compared, so formats that differ just in the top byte
// count as the same model.
std::uint32_t Model(const ImageBufferInfo* image) {
    return image->formatType & 0xFFFFFF;
}
bool HasAlpha(const ImageBufferInfo* image) {
    return (image->formatType & kImageFormatAlpha) != 0;
}
bool HasPalette(const ImageBufferInfo* image) {
    return image->palette != nullptr && image->paletteCount > 0;
}
bool IsTrueColour(std::uint32_t depth) {
    return depth == 24 || depth == 32;
}
// The transparent index of an image with a key colour lies in the record's last word.
bool IsKey(const ImageBufferInfo* image, std::uint32_t index) {
    return (image->formatType & kImageFormatKeyColour) != 0 && index == image->flags;
}
// An index beyond the palette gives 0, as a transparent key does.
std::uint32_t Entry(const ImageBufferInfo* image, std::uint32_t index, std::uint32_t alpha = 0) {
    return index < image->paletteCount ? image->palette[index] | alpha : 0;
}

// Calls convert(value) → stored value for every pixel.
template <typename Convert>
void EachPixel(ImageBufferInfo* dst, const ImageBufferInfo* src, Convert convert) {
    // The loops run over the source's size, so the destination must be at least as large;
    // ImageConvertFormat has checked that the sizes are equal. Pixels are visited row by row, left
    // to right, which matters to a convert function that carries state.
    for (std::int32_t y = 0; y < src->height; ++y) {
        const std::uint8_t* in = ImageRow(src, y);
        std::uint8_t* out = ImageRow(dst, y);
        for (std::int32_t x = 0; x < src->width; ++x)
            WritePixel(out, x, dst->bitsPerPixel, convert(ReadPixel(in, x, src->bitsPerPixel)));
    }
}

// A weighted sum, not yet a grey level: blue counts once, green three times, red twice. White
// gives 255 * 6 = 1530, so callers must still divide by 6.
std::uint32_t Grey(std::uint32_t colour) {
    return (colour & 0xFF) + 3 * ((colour >> 8) & 0xFF) + 2 * ((colour >> 16) & 0xFF);
}

// Between RGB and a colour model through one pixel converter, 24-bit pixels read with alpha 0.
std::int32_t ConvertModel(ImageBufferInfo* dst, const ImageBufferInfo* src) {
    const std::uint32_t to = Model(dst), from = Model(src);
    const bool luminance = to == kImageModelYuv || from == kImageModelYuv;
    const bool forward = from == kImageFormatRGB;
    // The row routine replaces the per-pixel one only for RGB to luminance, and only when the
    // vector form is selected and the processor has SSE2; the other cases go through the function
    // pointer chosen below.
    const bool rowSimd = luminance && forward && CurrentYuvForm() == YuvForm::kVector &&
                         (GetProcessorFlags() & kProcessorSSE2) != 0;
    std::int32_t (*convert)(std::uint8_t*) =
        luminance ? (forward ? ImageRgbToYuv : ImageYuvToRgb) : (forward ? ImageRgbToHls : ImageHlsToRgb);
    // Each row is converted in 32-bit pixels: in the destination itself when it has 32 bits.
    std::vector<std::uint32_t> scratch;
    // An empty scratch also serves as the sign, tested twice in the loop, that the row is
    // converted in the destination itself.
    if (dst->bitsPerPixel != 32) scratch.resize(static_cast<std::size_t>(src->width));
    for (std::int32_t y = 0; y < src->height; ++y) {
        const std::uint8_t* in = ImageRow(src, y);
        std::uint8_t* out = ImageRow(dst, y);
        std::uint8_t* bytes = scratch.empty() ? out : reinterpret_cast<std::uint8_t*>(scratch.data());
        // memmove permits source and destination rows to overlap, as they do when both records
        // describe the same pixels.
        if (src->bitsPerPixel == 32)
            std::memmove(bytes, in, static_cast<std::size_t>(src->width) * 4);
        else
            for (std::int32_t x = 0; x < src->width; ++x)
                WritePixel(bytes, x, 32, ReadPixel(in, x, src->bitsPerPixel));
        if (rowSimd)
            RgbToYuvRowSse2(bytes, src->width);
        else
            for (std::int32_t x = 0; x < src->width; ++x) convert(bytes + 4 * x);
        // WritePixel keeps the low bits that fit, so a 24-bit destination loses the top byte of
        // each converted pixel.
        if (!scratch.empty())
            for (std::int32_t x = 0; x < src->width; ++x) WritePixel(out, x, dst->bitsPerPixel, scratch[x]);
    }
    return 0;
}

// The first matching case wins, so the order matters: the general route at the end only sees pairs
// that the cases above have let through.
std::int32_t ConvertByDepth(ImageBufferInfo* dst, const ImageBufferInfo* src) {
    const std::uint32_t from = src->bitsPerPixel, to = dst->bitsPerPixel;
    if (from == 8 && IsTrueColour(to)) {
        if (!HasPalette(src)) return 1;
        // The key index turns transparent only where the destination can hold alpha. Otherwise the
        // pixel gets its palette colour exactly as stored, key or not.
        const bool keyed = to == 32 && HasAlpha(dst);
        EachPixel(dst, src, [&](std::uint32_t index) {
            if (!keyed) return Entry(src, index);
            return IsKey(src, index) ? 0u : Entry(src, index, kOpaque);
        });
        return 0;
    }
    if (from == 16 && IsTrueColour(to)) {
        EachPixel(dst, src, [](std::uint32_t word) {
            std::uint32_t colour = 0;
            // Each 5-bit channel is widened to 8 bits by repeating its upper bits at the bottom,
            // so that the full range is reached: 31 becomes 248 | 7 = 255 and 16 becomes 128 | 4 =
            // 132. Bit 15 of the word is ignored.
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t f = (word >> (5 * k)) & 31;
                colour |= ((f << 3) | (f >> 2)) << (8 * k);
            }
            return colour;
        });
        return 0;
    }
    if (IsTrueColour(from) && to == 16) {
        // One reducer serves the whole image and is captured by reference, so any state it keeps
        // carries on from pixel to pixel.
        Dither15 dither(from / 8);
        EachPixel(dst, src, [&](std::uint32_t colour) -> std::uint32_t { return dither.Reduce(colour); });
        return 0;
    }
    if (from == 1 || from == 4) {
        // A palette is needed only when colours are to be written. For 16 bits or fewer the index
        // itself is stored, cut to the destination's depth, and the key index becomes 0.
        if (to >= 24 && !HasPalette(src)) return 1;
        const std::uint32_t alpha = HasAlpha(dst) ? kOpaque : 0;
        EachPixel(dst, src, [&](std::uint32_t index) {
            if (IsKey(src, index)) return 0u;
            return to >= 24 ? Entry(src, index, alpha) : index;
        });
        return 0;
    }
    if (IsTrueColour(from) && IsTrueColour(to)) {
        // Alpha is copied only from a 32-bit source that declares it; otherwise the top byte is
        // replaced, so 0x00123456 becomes 0xFF123456.
        const bool keepAlpha = from == 32 && HasAlpha(src);
        EachPixel(dst, src,
                  [&](std::uint32_t colour) { return keepAlpha ? colour : (colour & 0xFFFFFF) | kOpaque; });
        return 0;
    }
    // Any other pair, through a colour.
    const bool palette = HasPalette(src);
    const bool sourceAlpha = HasAlpha(src);
    const bool greyTarget = dst->formatType == kImageModelGrey;
    const bool matchPalette = (dst->formatType & kImageFormatPalette) != 0 && HasPalette(dst);
    PaletteMatcher matcher(dst->palette, dst->paletteCount);
    EachPixel(dst, src, [&](std::uint32_t value) -> std::uint32_t {
        std::uint32_t colour;
        if (IsKey(src, value))
            colour = 0;
        else if (palette)
            colour = Entry(src, value, kOpaque);
        else
            colour = sourceAlpha ? value : value | kOpaque;
        // Multiplying by 43 and shifting by 8 approximates the division by 6 slightly too high:
        // white gives 1530 * 43 >> 8 = 256, which would wrap to 0 in an 8-bit pixel without the
        // limit of 255.
        if (greyTarget) return std::min<std::uint32_t>(255, (Grey(colour) * 43) >> 8);
        if (matchPalette) return matcher.Match(colour);
        return colour;
    });
    return 0;
}

// Gives the converter the exact signature to register: an ImageBuffer pointer converts to an
// ImageBufferInfo pointer in a call, but a function pointer type does not convert in the same way.
std::int32_t ConvertIntoBuffer(ImageBuffer* destination, const ImageBufferInfo* source,
                               std::int32_t reserved) {
    return ImageConvertFormat(destination, source, reserved);
}

}  // namespace

std::int32_t ImageConvertFormat(ImageBufferInfo* dst, const ImageBufferInfo* src, std::int32_t) {
    if (dst == nullptr || src == nullptr || dst->pixels == nullptr || src->pixels == nullptr) return 1;
    if (dst->width != src->width || dst->height != src->height) return 1;
    if (!IsConvertibleDepth(dst->bitsPerPixel) || !IsConvertibleDepth(src->bitsPerPixel)) return 1;
    const std::uint32_t to = Model(dst), from = Model(src);
    if (to == kImageModelGrey && from == kImageFormatRGB && dst->bitsPerPixel == 8 &&
        IsTrueColour(src->bitsPerPixel)) {
        // Divides by 6 with rounding, as 10922 is close to 65536 / 6. White gives (1530 * 10922 +
        // 32768) >> 16 = 255, so no limit is needed here.
        EachPixel(dst, src, [](std::uint32_t colour) { return (Grey(colour) * 10922 + 32768) >> 16; });
        return 0;
    }
    if (to == kImageModelGrey || from == kImageModelGrey ||
        (to == kImageFormatRGB && from == kImageFormatRGB))
        return ConvertByDepth(dst, src);
    // One side must be RGB: luminance to hue, or a model to itself, is refused, as is any depth
    // other than 24 or 32 bits on either side.
    const bool toModel = from == kImageFormatRGB && (to == kImageModelYuv || to == kImageModelHls);
    const bool fromModel = to == kImageFormatRGB && (from == kImageModelYuv || from == kImageModelHls);
    if (!(toModel || fromModel) || !IsTrueColour(dst->bitsPerPixel) || !IsTrueColour(src->bitsPerPixel))
        return 1;
    return ConvertModel(dst, src);
}

void RegisterImageFormatConverter() {
    SetImageFormatConverter(&ConvertIntoBuffer);
}
