/*
 * Joins colour and a separate alpha image into 32-bit pixels, or multiplies an image by its own
 * alpha when either input is absent. ImageComposeAlpha picks the rounding form and the use of SSE2
 * from the processor flags, and ImageComposeAlphaAs does the work. It checks the depths, chooses
 * one case for the whole image and builds a 256-entry table of effective alphas before the first
 * row. Rows then go to the SSE2 routine or, pixel by pixel, to the scalar function of the chosen
 * form. The vector pair must stay byte-identical, so a rounding change in one has to be made in
 * the other.
 */
#include "graphics/tone/alpha_compose.h"

#include <algorithm>

#include "foundation/image/image_buffer_layout.h"
#include "foundation/system/processor.h"
#include "graphics/tone/alpha_compose_forms.h"

namespace {

constexpr std::uint32_t kPremultipliedFormat = kImageFormatAlpha | kImageFormatRGB;

// The order of the tests is the precedence. A source format with alpha wins over the mode flags,
// and offset or scale wins over multiply, so mode 5 (multiply and scale) on a source without alpha
// gives kScaled.
ComposeCase CaseOf(const ImageBufferInfo* src, std::uint32_t mode) {
    if ((src->formatType & kImageFormatAlpha) != 0) return ComposeCase::kSourceAlpha;
    if ((mode & (kComposeOffset | kComposeScale)) != 0) return ComposeCase::kScaled;
    if ((mode & kComposeMultiply) != 0) return ComposeCase::kMultiply;
    return ComposeCase::kCopy;
}

// The effective alpha of each alpha byte: scaled (in sixteenths, rounded) and offset, held in range.
void MakeAlphaTable(std::uint8_t table[256], ComposeCase kind, std::uint32_t mode, std::int32_t offset,
                    std::int32_t scale) {
    const bool adjusted = kind == ComposeCase::kSourceAlpha || kind == ComposeCase::kScaled;
    // A flag that is not set gets a neutral value, 16/16 or 0. With scale 24 and offset -10, alpha
    // 100 becomes (2400 + 8) >> 4 = 150, then 140. The 64-bit arithmetic keeps large scales from
    // overflowing before the clamp.
    const std::int64_t s = (mode & kComposeScale) != 0 ? scale : 16;
    const std::int64_t o = (mode & kComposeOffset) != 0 ? offset : 0;
    for (std::int64_t a = 0; a < 256; ++a)
        table[a] = static_cast<std::uint8_t>(
            adjusted ? std::clamp(((a * s + 8) >> 4) + o, std::int64_t{0}, std::int64_t{255}) : a);
}

// c × a / 255 by the plain form's rounding.
std::uint8_t MultiplyPlain(std::uint32_t c, std::uint32_t a) {
    // 257 / 65536 stands in for 1 / 255 without a division. For c = 3 and a = 128 this gives
    // 131456 >> 16 = 2, where PremultiplyVector gives 387 >> 8 = 1.
    return static_cast<std::uint8_t>((c * 257 * a + 32768) >> 16);
}

void PremultiplyPlain(std::uint8_t* p) {
    for (int k = 0; k < 3; ++k) p[k] = MultiplyPlain(p[k], p[3]);
}

void PremultiplyVector(std::uint8_t* p) {
    // With alpha 255 the factor is 256, so full opacity leaves the colour exactly as it was.
    for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>((p[k] * (p[3] + 1u)) >> 8);
}

// One pixel of the plain form (and of every 24-bit source). c holds blue, green, red, alpha.
void ComposePlain(std::uint8_t* out, const std::uint8_t c[4], std::uint32_t a, std::uint32_t effective,
                  ComposeCase kind, bool sourceHasAlphaByte) {
    switch (kind) {
        case ComposeCase::kSourceAlpha: {
            if (effective == 0) {
                std::fill(out, out + 4, 0);
                return;
            }
            // The general formula would darken here: (255 * 255 + 128) >> 8 is 254, so full alpha
            // needs an exact copy.
            if (effective == 255) {
                std::copy(c, c + 4, out);
                return;
            }
            for (int k = 0; k < 3; ++k) out[k] = static_cast<std::uint8_t>((c[k] * effective + 128) >> 8);
            // The colour is scaled by the effective alpha alone, while the source's own alpha
            // enters only the output alpha. Adding product / 256 approximates division by 255: 128
            // * 128 gives (16384 + 64 + 128) / 256 = 64.
            const std::uint32_t product = c[3] * effective;
            out[3] = static_cast<std::uint8_t>(sourceHasAlphaByte ? (product + product / 256 + 128) / 256
                                                                  : effective);
            return;
        }
        case ComposeCase::kScaled:
        case ComposeCase::kMultiply: {
            const std::uint32_t v = kind == ComposeCase::kScaled ? effective : a;
            if (v == 0) {
                std::fill(out, out + 4, 0);
                return;
            }
            for (int k = 0; k < 3; ++k)
                out[k] = v == 255                       ? c[k]
                         : kind == ComposeCase::kScaled ? static_cast<std::uint8_t>((c[k] * v + 128) >> 8)
                                                        : MultiplyPlain(c[k], v);
            out[3] = static_cast<std::uint8_t>(v);
            return;
        }
        case ComposeCase::kCopy:
            std::copy(c, c + 3, out);
            out[3] = static_cast<std::uint8_t>(a);
            return;
    }
}

// One pixel of the vector form, 32-bit sources only.
void ComposeVector(std::uint8_t* out, const std::uint8_t c[4], std::uint32_t a, std::uint32_t effective,
                   ComposeCase kind) {
    switch (kind) {
        case ComposeCase::kSourceAlpha:
            // Adding 255 rounds up and makes both ends exact without special cases: effective 255
            // returns c[k] and effective 0 returns 0. The largest sum is 65280, which still fits
            // the 16-bit lanes of the SSE2 row.
            for (int k = 0; k < 4; ++k) out[k] = static_cast<std::uint8_t>((c[k] * effective + 255) >> 8);
            return;
        case ComposeCase::kScaled:
            for (int k = 0; k < 3; ++k) out[k] = static_cast<std::uint8_t>((c[k] * effective + 255) >> 8);
            out[3] = static_cast<std::uint8_t>(effective);
            return;
        case ComposeCase::kMultiply:
            for (int k = 0; k < 3; ++k) out[k] = static_cast<std::uint8_t>((c[k] * (a + 1)) >> 8);
            out[3] = static_cast<std::uint8_t>(a);
            return;
        case ComposeCase::kCopy:
            std::copy(c, c + 3, out);
            out[3] = static_cast<std::uint8_t>(a);
            return;
    }
}

std::int32_t PremultiplyInPlace(ImageBufferInfo* dst, AlphaForm form, bool simd) {
    if (dst == nullptr || dst->bitsPerPixel != 32 || dst->formatType != kPremultipliedFormat) return 1;
    for (std::int32_t y = 0; y < dst->height; ++y) {
        std::uint8_t* row = ImageRow(dst, y);
        if (form == AlphaForm::kVector && simd) {
            PremultiplyRowSse2(row, dst->width);
            continue;
        }
        for (std::int32_t x = 0; x < dst->width; ++x, row += 4)
            form == AlphaForm::kVector ? PremultiplyVector(row) : PremultiplyPlain(row);
    }
    return 0;
}

}  // namespace

AlphaForm CurrentAlphaForm() {
    return (GetProcessorFlags() & kProcessorSSE) != 0 ? AlphaForm::kVector : AlphaForm::kPlain;
}

std::int32_t ImageComposeAlphaAs(ImageBufferInfo* dst, const ImageBufferInfo* src,
                                 const ImageBufferInfo* alpha, std::uint32_t mode, std::int32_t offset,
                                 std::int32_t scale, AlphaForm form, bool simd) {
    // A missing source or alpha image selects the in-place operation, so mode, offset and scale
    // are then ignored. A null dst is caught in there.
    if (src == nullptr || alpha == nullptr) return PremultiplyInPlace(dst, form, simd);
    if (dst == nullptr || dst->bitsPerPixel != 32 || alpha->bitsPerPixel != 8 ||
        (src->bitsPerPixel != 24 && src->bitsPerPixel != 32))
        return 1;
    const std::int32_t width = std::min({dst->width, src->width, alpha->width});
    const std::int32_t height = std::min({dst->height, src->height, alpha->height});
    // The format is set only after the checks, so a refused call leaves dst unchanged. Pixels of
    // dst beyond the common width and height keep their old contents.
    dst->formatType = kPremultipliedFormat;

    const ComposeCase kind = CaseOf(src, mode);
    std::uint8_t effective[256];
    MakeAlphaTable(effective, kind, mode, offset, scale);
    const std::int32_t step = static_cast<std::int32_t>(src->bitsPerPixel / 8);
    // A 24-bit source takes the plain form even when the vector form is asked for, and simd then
    // has no effect.
    const bool vector = form == AlphaForm::kVector && step == 4;
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* out = ImageRow(dst, y);
        const std::uint8_t* in = ImageRow(src, y);
        const std::uint8_t* a = ImageRow(alpha, y);
        if (vector && simd) {
            ComposeRowSse2(out, in, a, width, kind, effective);
            continue;
        }
        for (std::int32_t x = 0; x < width; ++x, out += 4, in += step) {
            // A 24-bit source has no fourth byte to read, so its alpha counts as 255.
            const std::uint8_t c[4] = {in[0], in[1], in[2], step == 4 ? in[3] : std::uint8_t{255}};
            if (vector)
                ComposeVector(out, c, a[x], effective[a[x]], kind);
            else
                ComposePlain(out, c, a[x], effective[a[x]], kind, step == 4);
        }
    }
    return 0;
}

std::int32_t ImageComposeAlpha(ImageBufferInfo* dst, const ImageBufferInfo* src, const ImageBufferInfo* alpha,
                               std::uint32_t mode, std::int32_t offset, std::int32_t scale) {
    const AlphaForm form = CurrentAlphaForm();
    // SSE alone selects the vector rounding. SSE2 only swaps the scalar loop for the register
    // routine, without changing the result.
    const bool simd = form == AlphaForm::kVector && (GetProcessorFlags() & kProcessorSSE2) != 0;
    return ImageComposeAlphaAs(dst, src, alpha, mode, offset, scale, form, simd);
}
