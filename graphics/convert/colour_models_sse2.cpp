// SSE2 row of the vector form of the forward luminance conversion: the 16-bit coefficients through
// multiply-add, two pixels per register.
#include <emmintrin.h>

#include "graphics/convert/colour_model_forms.h"
#include "foundation/image/pixel_rows.h"

namespace {

// The sums of the three channel products of pixels 0-1 (lanes 0 and 2 of the result).
__m128i Products(__m128i twoPixels, __m128i coefficients) {
    const __m128i pairs = _mm_madd_epi16(twoPixels, coefficients);
    return _mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, _MM_SHUFFLE(2, 3, 0, 1)));
}

// One output channel of four pixels as 32-bit lanes, shifted down with the offset added.
__m128i Channel(__m128i low, __m128i high, __m128i coefficients, __m128i offset) {
    const __m128i a = _mm_shuffle_epi32(Products(low, coefficients), _MM_SHUFFLE(3, 3, 2, 0));
    const __m128i b = _mm_shuffle_epi32(Products(high, coefficients), _MM_SHUFFLE(3, 3, 2, 0));
    return _mm_srai_epi32(_mm_add_epi32(_mm_unpacklo_epi64(a, b), offset), 14);
}

void Four(std::uint8_t* p) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i low = _mm_unpacklo_epi8(v, zero), high = _mm_unpackhi_epi8(v, zero);
    const __m128i middle = _mm_set1_epi32(128 << 14);
    const __m128i y = Channel(low, high, _mm_setr_epi16(2048, 9557, 4779, 0, 2048, 9557, 4779, 0), zero);
    const __m128i u =
        Channel(low, high, _mm_setr_epi16(8192, -5461, -2731, 0, 8192, -5461, -2731, 0), middle);
    const __m128i w =
        Channel(low, high, _mm_setr_epi16(-1365, -6372, 7737, 0, -1365, -6372, 7737, 0), middle);
    const __m128i top = _mm_set1_epi16(255);
    const __m128i yu = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(y, u), zero), top);
    const __m128i ww = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(w, w), zero), top);
    __m128i out = _mm_and_si128(v, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
    out = _mm_or_si128(out, _mm_unpacklo_epi16(yu, zero));
    out = _mm_or_si128(out, _mm_slli_epi32(_mm_unpackhi_epi16(yu, zero), 8));
    out = _mm_or_si128(out, _mm_slli_epi32(_mm_unpacklo_epi16(ww, zero), 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out);
}

}  // namespace

void RgbToYuvRowSse2(std::uint8_t* pixels, std::int32_t count) {
    ForEachFourPixels(pixels, count, Four);
}
