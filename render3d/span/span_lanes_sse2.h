// What the SSE2 span routines share: the plane's texture coordinates, depths and texels of a
// column pair in double lanes, and the faded write of two pixels in 16-bit lanes. Every lane runs
// the per-pixel routines' operations in the same order, so the results are theirs bit for bit.
#pragma once
#include <emmintrin.h>

#include <algorithm>
#include <cstdint>

#include "render3d/context/render_context.h"

// The nearest clamped texels of the current row's plane, two columns at a time: 1 / q, u and v
// rounded to the nearest integer (ties to even, as the current rounding mode does) after
// saturating to 16 bits, then held inside the texture.
class VRowSamplerSSE2 {
public:
    explicit VRowSamplerSSE2(const VDrawingState& state)
        : texture_(state.texture),
          q_(_mm_set1_pd(state.q)),
          qStep_(_mm_set1_pd(state.qStepX)),
          s_(_mm_set1_pd(state.s)),
          sStep_(_mm_set1_pd(state.sStepX)),
          t_(_mm_set1_pd(state.t)),
          tStep_(_mm_set1_pd(state.tStepX)),
          axis_(_mm_set1_pd(state.axisReciprocal)),
          depthConstant_(_mm_set1_pd(state.depthConstant)) {}

    // The texels of columns x and x + 1; 1 / q at both.
    __m128d Sample(std::int32_t x, std::uint32_t texels[2]) const {
        const __m128d column = _mm_set_pd(static_cast<double>(x + 1), static_cast<double>(x));
        const __m128d w = _mm_div_pd(_mm_set1_pd(1.0), _mm_add_pd(q_, _mm_mul_pd(column, qStep_)));
        const __m128d u = _mm_mul_pd(_mm_mul_pd(_mm_add_pd(s_, _mm_mul_pd(column, sStep_)), axis_), w);
        const __m128d v = _mm_mul_pd(_mm_mul_pd(_mm_add_pd(t_, _mm_mul_pd(column, tStep_)), axis_), w);
        alignas(16) std::int32_t iu[4], iv[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(iu), Saturate16(u));
        _mm_store_si128(reinterpret_cast<__m128i*>(iv), Saturate16(v));
        const std::int32_t lastColumn = texture_.description.width - 1;
        const std::int32_t lastRow = texture_.description.height - 1;
        for (int k = 0; k < 2; ++k)
            texels[k] = reinterpret_cast<const std::uint32_t*>(
                texture_.rowTable[std::clamp(iv[k], 0, lastRow)])[std::clamp(iu[k], 0, lastColumn)];
        return w;
    }

    // K / q of the two columns as floats in the low two lanes, infinite where it is not above 0.
    __m128 Depth(__m128d w) const {
        const __m128d z = _mm_mul_pd(depthConstant_, w);
        const __m128 nearer = _mm_castpd_ps(_mm_cmpgt_pd(z, _mm_setzero_pd()));
        const __m128 mask = _mm_shuffle_ps(nearer, nearer, _MM_SHUFFLE(2, 0, 2, 0));
        return _mm_or_ps(_mm_and_ps(mask, _mm_cvtpd_ps(z)),
                         _mm_andnot_ps(mask, _mm_set1_ps(__builtin_inff())));
    }

private:
    // Saturated to −32768 … 32767 (NaN to −32768; maxpd answers its second operand for a NaN)
    // and rounded.
    static __m128i Saturate16(__m128d value) {
        const __m128d low = _mm_max_pd(value, _mm_set1_pd(-32768.0));
        return _mm_cvtpd_epi32(_mm_min_pd(low, _mm_set1_pd(32767.0)));
    }

    const VTextureState& texture_;
    __m128d q_, qStep_, s_, sStep_, t_, tStep_, axis_, depthConstant_;
};

// dst = C + ((dst − C) × weight) >> 7 per colour byte of the low two pixels, the fourth byte of
// dst kept. Each result lies between its two bytes, so the packing never saturates.
inline __m128i FadePixelsSSE2(__m128i destination, __m128i colour, __m128i weight) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i d = _mm_unpacklo_epi8(destination, zero);
    const __m128i c = _mm_unpacklo_epi8(colour, zero);
    const __m128i faded = _mm_add_epi16(c, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(d, c), weight), 7));
    const __m128i fourth = _mm_set1_epi32(static_cast<std::int32_t>(0xFF000000u));
    return _mm_or_si128(_mm_and_si128(destination, fourth),
                        _mm_andnot_si128(fourth, _mm_packus_epi16(faded, faded)));
}

// Fades two pixels (pair) or one toward the colours; with the depth test only those whose depth z
// lies nearer than what is stored, writing their depths.
template <bool kDepthTest>
void FadeLanesSSE2(std::uint32_t* target, float* depthRow, __m128i colour, __m128 z, __m128i weight,
                   bool pair) {
    const __m128i destination = pair ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(target))
                                     : _mm_cvtsi32_si128(static_cast<std::int32_t>(*target));
    __m128i faded = FadePixelsSSE2(destination, colour, weight);
    if constexpr (kDepthTest) {
        const __m128 stored = pair ? _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(depthRow))
                                   : _mm_load_ss(depthRow);
        const __m128 nearer = _mm_cmplt_ps(z, stored);
        const __m128i passed = _mm_castps_si128(nearer);
        faded = _mm_or_si128(_mm_and_si128(passed, faded), _mm_andnot_si128(passed, destination));
        const __m128 depth = _mm_or_ps(_mm_and_ps(nearer, z), _mm_andnot_ps(nearer, stored));
        if (pair)
            _mm_storel_pi(reinterpret_cast<__m64*>(depthRow), depth);
        else
            _mm_store_ss(depthRow, depth);
    }
    if (pair)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(target), faded);
    else
        *target = static_cast<std::uint32_t>(_mm_cvtsi128_si32(faded));
}
