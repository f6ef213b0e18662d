// The faded writers of the SSE form in vector lanes, a whole attribute pair (two pixels) at a
// time: the same products and shifts per colour byte as the per-pixel writers, and the same float
// depth test, so the bytes written are theirs.
#include <cassert>

#include "render3d/span/span_access.h"
#include "render3d/span/span_lanes_sse2.h"
#include "render3d/span/span_routines.h"

namespace {

template <bool kDepthTest>
void WriteFaded(VRenderContext* ctx) {
    const VSpanState& span = ctx->drawing.span;
    const std::int32_t t = ctx->drawing.transparency;
    assert(t >= 0 && t < 256);
    const __m128i weight = _mm_set1_epi16(static_cast<std::int16_t>(t >> 1));
    const auto single = [&](std::int32_t x) {
        const AttributeSlot a = AttributeAt(ctx, x);
        FadeLanesSSE2<kDepthTest>(span.targetRow + x, span.depthRow + x,
                                  _mm_cvtsi32_si128(static_cast<std::int32_t>(a.colour())),
                                  _mm_set_ss(a.depth()), weight, false);
    };
    std::int32_t x = BlendStart(ctx);
    if (x <= span.right && ((x - span.leftEven) & 1) != 0) single(x++);
    for (; x < span.right; x += 2) {
        const VAttributePair& pair = *AttributeAt(ctx, x).pair;
        FadeLanesSSE2<kDepthTest>(span.targetRow + x, span.depthRow + x,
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
