// SSE2 rows of the vector form of alpha composition: two pixels per register as 16-bit lanes.
#include <emmintrin.h>

#include <cstring>

#include "graphics/tone/alpha_compose_forms.h"
#include "foundation/image/pixel_rows.h"

namespace {

// Each of four bytes repeated in its pixel's four bytes.
__m128i SpreadBytes(std::uint32_t four) {
    const __m128i v = _mm_cvtsi32_si128(static_cast<int>(four));
    const __m128i pairs = _mm_unpacklo_epi8(v, v);
    return _mm_unpacklo_epi16(pairs, pairs);
}

// Four pixels: colour (and alpha in the source-alpha case) times the multipliers (16-bit lanes,
// pixels 0-1 and 2-3), plus the bias, shifted down by 8; the other cases put the alpha bytes
// into byte 3.
__m128i ComposeFour(__m128i pixels, __m128i mLow, __m128i mHigh, __m128i alphaBytes, ComposeCase kind) {
    const __m128i zero = _mm_setzero_si128();
    __m128i result = pixels;
    if (kind != ComposeCase::kCopy) {
        const __m128i bias = _mm_set1_epi16(kind == ComposeCase::kMultiply ? 0 : 255);
        const __m128i low =
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pixels, zero), mLow), bias), 8);
        const __m128i high =
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pixels, zero), mHigh), bias), 8);
        result = _mm_packus_epi16(low, high);
    }
    if (kind == ComposeCase::kSourceAlpha) return result;
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    return _mm_or_si128(_mm_andnot_si128(alphaMask, result), _mm_and_si128(alphaMask, alphaBytes));
}

}  // namespace

void PremultiplyRowSse2(std::uint8_t* pixels, std::int32_t count) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    const __m128i one = _mm_set1_epi16(1);
    const __m128i unit = _mm_set1_epi16(256);
    auto scaleTwo = [&](__m128i px) {
        // Colour × (A + 1), alpha × 256: all shifted down by 8.
        __m128i m = _mm_add_epi16(_mm_shufflehi_epi16(_mm_shufflelo_epi16(px, 0xFF), 0xFF), one);
        m = _mm_or_si128(_mm_andnot_si128(alphaLanes, m), _mm_and_si128(alphaLanes, unit));
        return _mm_srli_epi16(_mm_mullo_epi16(px, m), 8);
    };
    auto four = [&](std::uint8_t* p) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i out =
            _mm_packus_epi16(scaleTwo(_mm_unpacklo_epi8(v, zero)), scaleTwo(_mm_unpackhi_epi8(v, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out);
    };
    ForEachFourPixels(pixels, count, four);
}

void ComposeRowSse2(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* alpha, std::int32_t count,
                    ComposeCase kind, const std::uint8_t alphaOf[256]) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(1);
    auto four = [&](std::uint8_t* out, const std::uint8_t* in, const std::uint8_t* a) {
        // The alpha bytes themselves, or their effective values, each spread over its pixel.
        const bool raw = kind == ComposeCase::kMultiply || kind == ComposeCase::kCopy;
        const std::uint32_t bytes =
            raw ? static_cast<std::uint32_t>(a[0] | a[1] << 8 | a[2] << 16 | a[3] << 24)
                : static_cast<std::uint32_t>(alphaOf[a[0]] | alphaOf[a[1]] << 8 | alphaOf[a[2]] << 16 |
                                             alphaOf[a[3]] << 24);
        const __m128i spread = SpreadBytes(bytes);
        __m128i mLow = _mm_unpacklo_epi8(spread, zero), mHigh = _mm_unpackhi_epi8(spread, zero);
        if (kind == ComposeCase::kMultiply) {
            mLow = _mm_add_epi16(mLow, one);
            mHigh = _mm_add_epi16(mHigh, one);
        }
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), ComposeFour(v, mLow, mHigh, spread, kind));
    };
    std::int32_t x = 0;
    for (; x + 4 <= count; x += 4) four(dst + 4 * x, src + 4 * x, alpha + x);
    if (x < count) {
        alignas(16) std::uint8_t in[16] = {}, out[16] = {};
        std::uint8_t a[4] = {};
        const auto n = static_cast<std::size_t>(count - x);
        std::memcpy(in, src + 4 * x, n * 4);
        std::memcpy(a, alpha + x, n);
        four(out, in, a);
        std::memcpy(dst + 4 * x, out, n * 4);
    }
}
