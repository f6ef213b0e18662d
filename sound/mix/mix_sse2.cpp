/*
 * Mixes or adds eight 16-bit samples at a time with the same results as the scalar rows, through
 * unaligned loads and stores, so neither buffer needs 16-byte alignment.
 */
#include <emmintrin.h>

#include "sound/mix/mix_forms.h"
#include "sound/mix/sample_access.h"

void MixRowVectorSse2(std::int16_t* out, const std::int16_t* in, std::uint32_t groups, std::int32_t left,
                      std::int32_t right) {
    const auto l = static_cast<std::int16_t>(left >> 2);
    const auto r = static_cast<std::int16_t>(right >> 2);
    const __m128i volume = _mm_setr_epi16(l, r, l, r, l, r, l, r);
    for (std::uint32_t g = 0; g < groups; ++g) {
        const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + g * 8));
        // The upper half of the signed product rounds down just as the scalar >> 16 does: -3 ×
        // 16384 gives -1, not 0.
        __m128i t = _mm_mulhi_epi16(samples, volume);
        t = _mm_adds_epi16(t, t);
        t = _mm_adds_epi16(t, t);
        auto* at = reinterpret_cast<__m128i*>(out + g * 8);
        _mm_storeu_si128(at, _mm_adds_epi16(_mm_loadu_si128(at), t));
    }
}

void AddRowSaturatedSse2(std::int16_t* out, const std::int16_t* in, std::uint32_t samples) {
    std::uint32_t i = 0;
    for (; i + 8 <= samples; i += 8) {
        auto* at = reinterpret_cast<__m128i*>(out + i);
        const __m128i add = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        _mm_storeu_si128(at, _mm_adds_epi16(_mm_loadu_si128(at), add));
    }
    // Up to 7 samples remain after the full vectors.
    for (; i < samples; ++i) out[i] = static_cast<std::int16_t>(Saturate16(out[i] + in[i]));
}
