// The plain nearest clamped texture generator of the SSE form, one attribute pair (two columns)
// at a time in double lanes: the attributes are bit for bit what the per-pixel generator writes.
#include "render3d/span/span_lanes_sse2.h"
#include "render3d/span/span_routines.h"

void SpanTextureNearestSSE2(VRenderContext* ctx, std::int32_t) {
    VDrawingState& state = ctx->drawing;
    const VSpanState& span = state.span;
    const bool alpha = state.texture.alpha;
    const VRowSamplerSSE2 sampler(state);
    VAttributePair* pair = ctx->attributes;
    for (std::int32_t x = span.leftEven; x < span.pairEnd; x += 2, ++pair) {
        std::uint32_t texels[2];
        const __m128d w = sampler.Sample(x, texels);
        _mm_storel_pi(reinterpret_cast<__m64*>(pair->depth), sampler.Depth(w));
        for (int k = 0; k < 2; ++k) {
            pair->transparency[k] = alpha ? (255 - (texels[k] >> 24)) * 0x010101u : 0;
            pair->colour[k] = texels[k] & 0x00FFFFFF;
        }
    }
}
