// The plain nearest clamped texture generator of the SSE form, two columns (one attribute pair) at
// a time in double lanes. Every lane runs the scalar generator's operations in the same order,
// so each attribute is bit for bit what the scalar form writes: 1 / q, u and v rounded to the
// nearest integer (ties to even, as the current rounding mode does) after saturating to 16 bits,
// and the depth K / q as a float, infinite where K / q is not above zero.
#include <emmintrin.h>

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "render3d/span/span_routines.h"

namespace {

// Two doubles saturated to −32768 … 32767 (NaN to −32768) and rounded to two ints.
__m128i Saturate16(__m128d value) {
    // maxpd answers its second operand when the first is NaN.
    const __m128d low = _mm_max_pd(value, _mm_set1_pd(-32768.0));
    return _mm_cvtpd_epi32(_mm_min_pd(low, _mm_set1_pd(32767.0)));
}

}  // namespace

void SpanTextureNearestSSE2(VRenderContext* ctx, std::int32_t) {
    assert((_mm_getcsr() & 0x6000) == 0);  // conversions round to nearest, as nearbyint does here
    VDrawingState& state = ctx->drawing;
    const VSpanState& span = state.span;
    const VTextureState& texture = state.texture;
    const std::int32_t lastColumn = texture.description.width - 1;
    const std::int32_t lastRow = texture.description.height - 1;
    const bool alpha = texture.alpha;
    const __m128d q = _mm_set1_pd(state.q), qStep = _mm_set1_pd(state.qStepX);
    const __m128d s = _mm_set1_pd(state.s), sStep = _mm_set1_pd(state.sStepX);
    const __m128d t = _mm_set1_pd(state.t), tStep = _mm_set1_pd(state.tStepX);
    const __m128d axis = _mm_set1_pd(state.axisReciprocal);
    const __m128d depthConstant = _mm_set1_pd(state.depthConstant);
    const __m128d one = _mm_set1_pd(1.0), zero = _mm_setzero_pd();
    const __m128 infinite = _mm_set1_ps(__builtin_inff());
    VAttributePair* pair = ctx->attributes;
    for (std::int32_t x = span.leftEven; x < span.pairEnd; x += 2, ++pair) {
        const __m128d column = _mm_set_pd(static_cast<double>(x + 1), static_cast<double>(x));
        const __m128d w = _mm_div_pd(one, _mm_add_pd(q, _mm_mul_pd(column, qStep)));
        const __m128d u = _mm_mul_pd(_mm_mul_pd(_mm_add_pd(s, _mm_mul_pd(column, sStep)), axis), w);
        const __m128d v = _mm_mul_pd(_mm_mul_pd(_mm_add_pd(t, _mm_mul_pd(column, tStep)), axis), w);
        alignas(16) std::int32_t iu[4], iv[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(iu), Saturate16(u));
        _mm_store_si128(reinterpret_cast<__m128i*>(iv), Saturate16(v));
        const __m128d z = _mm_mul_pd(depthConstant, w);
        const __m128 nearer = _mm_castpd_ps(_mm_cmpgt_pd(z, zero));
        // The lanes' masks and floats both sit in the low two lanes once narrowed.
        const __m128 narrowMask = _mm_shuffle_ps(nearer, nearer, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 depth =
            _mm_or_ps(_mm_and_ps(narrowMask, _mm_cvtpd_ps(z)), _mm_andnot_ps(narrowMask, infinite));
        _mm_storel_pi(reinterpret_cast<__m64*>(pair->depth), depth);
        for (int k = 0; k < 2; ++k) {
            const std::int32_t cu = std::clamp(iu[k], 0, lastColumn), cv = std::clamp(iv[k], 0, lastRow);
            const std::uint32_t texel = reinterpret_cast<const std::uint32_t*>(texture.rowTable[cv])[cu];
            pair->transparency[k] = alpha ? (255 - (texel >> 24)) * 0x010101u : 0;
            pair->colour[k] = texel & 0x00FFFFFF;
        }
    }
}
