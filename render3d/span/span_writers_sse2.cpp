// The faded writers of the SSE form in vector lanes, a whole attribute pair (two pixels) at a
// time: the same products and shifts per colour byte as the per-pixel writers, and the same float
// depth test, so the bytes written are theirs.
#include <emmintrin.h>

#include <cassert>

#include "render3d/span/span_access.h"
#include "render3d/span/span_routines.h"

namespace {

// dst = C + ((dst − C) × weight) >> 7 per colour byte of the low two pixels, the fourth byte
// kept. Each result lies between its two bytes, so the packing never saturates.
__m128i FadePixels(__m128i destination, __m128i colour, __m128i weight) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i d = _mm_unpacklo_epi8(destination, zero);
    const __m128i c = _mm_unpacklo_epi8(colour, zero);
    const __m128i faded = _mm_add_epi16(c, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(d, c), weight), 7));
    const __m128i fourth = _mm_set1_epi32(static_cast<std::int32_t>(0xFF000000u));
    return _mm_or_si128(_mm_and_si128(destination, fourth),
                        _mm_andnot_si128(fourth, _mm_packus_epi16(faded, faded)));
}

// Fades the pixels whose lanes pass (all with no depth test) and writes their depths.
template <bool kDepthTest>
void FadeLanes(__m128i* target, float* depthRow, __m128i destination, __m128i colour, __m128 z,
               __m128i weight, bool pair) {
    __m128i faded = FadePixels(destination, colour, weight);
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
        _mm_storel_epi64(target, faded);
    else
        *reinterpret_cast<std::uint32_t*>(target) = static_cast<std::uint32_t>(_mm_cvtsi128_si32(faded));
}

template <bool kDepthTest>
void WriteFaded(VRenderContext* ctx) {
    const VSpanState& span = ctx->drawing.span;
    const std::int32_t t = ctx->drawing.transparency;
    assert(t >= 0 && t < 256);
    const __m128i weight = _mm_set1_epi16(static_cast<std::int16_t>(t >> 1));
    const auto single = [&](std::int32_t x) {
        const AttributeSlot a = AttributeAt(ctx, x);
        FadeLanes<kDepthTest>(reinterpret_cast<__m128i*>(span.targetRow + x), span.depthRow + x,
                              _mm_cvtsi32_si128(static_cast<std::int32_t>(span.targetRow[x])),
                              _mm_cvtsi32_si128(static_cast<std::int32_t>(a.colour())), _mm_set_ss(a.depth()),
                              weight, false);
    };
    std::int32_t x = BlendStart(ctx);
    if (x <= span.right && ((x - span.leftEven) & 1) != 0) single(x++);
    for (; x < span.right; x += 2) {
        const VAttributePair& pair = *AttributeAt(ctx, x).pair;
        auto* target = reinterpret_cast<__m128i*>(span.targetRow + x);
        FadeLanes<kDepthTest>(target, span.depthRow + x, _mm_loadl_epi64(target),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(pair.colour)),
                              _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(pair.depth)),
                              weight, true);
    }
    if (x == span.right) single(x);
}

}  // namespace

void SpanWriteFadedSSE2(VRenderContext* ctx) {
    WriteFaded<true>(ctx);
}

void SpanWriteFadedNoDepthSSE2(VRenderContext* ctx) {
    WriteFaded<false>(ctx);
}
