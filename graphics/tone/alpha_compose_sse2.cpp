// SSE2 rows of the vector form of alpha composition: two pixels per register as 16-bit lanes.
#include <emmintrin.h>

#include <cstring>

#include "graphics/tone/alpha_compose_forms.h"

namespace {

// Four 16-bit copies of v.
std::int64_t Spread(std::uint32_t v) {
    return static_cast<std::int64_t>(v * 0x0001000100010001ull);
}

// Four pixels: colour (and alpha in the source-alpha case) times the multiplier, then the bias
// added and the whole shifted down by 8; the other cases put the effective alpha into byte 3.
__m128i ComposeFour(__m128i pixels, const std::uint32_t multiplier[4], const std::uint32_t alphaByte[4],
                    ComposeCase kind) {
    const __m128i zero = _mm_setzero_si128();
    __m128i result = pixels;
    if (kind != ComposeCase::kCopy) {
        const __m128i bias = _mm_set1_epi16(kind == ComposeCase::kMultiply ? 0 : 255);
        const __m128i mLow = _mm_set_epi64x(Spread(multiplier[1]), Spread(multiplier[0]));
        const __m128i mHigh = _mm_set_epi64x(Spread(multiplier[3]), Spread(multiplier[2]));
        const __m128i low =
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pixels, zero), mLow), bias), 8);
        const __m128i high =
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pixels, zero), mHigh), bias), 8);
        result = _mm_packus_epi16(low, high);
    }
    if (kind == ComposeCase::kSourceAlpha) return result;
    const __m128i alpha =
        _mm_slli_epi32(_mm_setr_epi32(static_cast<int>(alphaByte[0]), static_cast<int>(alphaByte[1]),
                                      static_cast<int>(alphaByte[2]), static_cast<int>(alphaByte[3])),
                       24);
    return _mm_or_si128(_mm_and_si128(result, _mm_set1_epi32(0x00FFFFFF)), alpha);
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
    std::int32_t x = 0;
    for (; x + 4 <= count; x += 4) four(pixels + 4 * x);
    if (x < count) {
        alignas(16) std::uint8_t tail[16] = {};
        const auto bytes = static_cast<std::size_t>(count - x) * 4;
        std::memcpy(tail, pixels + 4 * x, bytes);
        four(tail);
        std::memcpy(pixels + 4 * x, tail, bytes);
    }
}

void ComposeRowSse2(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* alpha, std::int32_t count,
                    ComposeCase kind, const std::uint8_t alphaOf[256]) {
    auto four = [&](std::uint8_t* out, const std::uint8_t* in, const std::uint8_t* a) {
        std::uint32_t multiplier[4], alphaByte[4];
        for (int k = 0; k < 4; ++k) {
            const std::uint32_t effective = alphaOf[a[k]];
            alphaByte[k] = kind == ComposeCase::kMultiply || kind == ComposeCase::kCopy ? a[k] : effective;
            multiplier[k] = kind == ComposeCase::kMultiply ? a[k] + 1u : effective;
        }
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), ComposeFour(v, multiplier, alphaByte, kind));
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
