// SSE2 blend fillers of 32-bit destinations: d × (256 − the colour's alpha) / 256 plus the colour,
// saturated, four pixels at a time; the alpha byte (when the destination has one) is blended on
// its complement.
#include <emmintrin.h>

#include <cstring>

#include "graphics/draw/span_fill.h"
#include "foundation/image/pixel_rows.h"

namespace {

void BlendRun(const ImageDrawContext* ctx, std::uint8_t* pixels, std::int32_t count, bool alpha) {
    // At most 256, so the largest product, 255 × 256 = 65280, still fits an unsigned 16-bit lane
    // and the low half of the multiplication loses nothing.
    const std::uint32_t keep = 256u - ctx->shapeChannels[3];
    const __m128i zero = _mm_setzero_si128();
    const auto k = static_cast<std::int16_t>(keep);
    // Without alpha the fourth lane is multiplied by 256 and shifted back by 8, which returns that
    // byte unchanged.
    const __m128i multiplier = alpha ? _mm_set1_epi16(k) : _mm_setr_epi16(k, k, k, 256, k, k, k, 256);
    std::uint32_t add = 0;
    // Three bytes are copied, so the top byte of the addend stays 0 and the saturated addition
    // leaves alpha alone.
    std::memcpy(&add, ctx->shapeChannels, 3);
    const __m128i colour = _mm_set1_epi32(static_cast<int>(add));
    // Flipping a byte's bits gives 255 minus it. The same mask is applied before and after
    // scaling, so the alpha result equals the scalar 255 - table[255 - a].
    const __m128i flip = _mm_set1_epi32(alpha ? static_cast<int>(0xFF000000u) : 0);
    auto four = [&](std::uint8_t* p) {
        const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), flip);
        const __m128i low = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), multiplier), 8);
        const __m128i high = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), multiplier), 8);
        const __m128i scaled = _mm_xor_si128(_mm_packus_epi16(low, high), flip);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_adds_epu8(scaled, colour));
    };
    ForEachFourPixels(pixels, count, four);
}

}  // namespace

void BlendSpan32AlphaSse2(const ImageDrawContext* ctx, std::uint8_t* row, std::int32_t left,
                          std::int32_t right) {
    BlendRun(ctx, row + 4 * left, right - left + 1, true);
}

void BlendSpan32Sse2(const ImageDrawContext* ctx, std::uint8_t* row, std::int32_t left, std::int32_t right) {
    BlendRun(ctx, row + 4 * left, right - left + 1, false);
}
