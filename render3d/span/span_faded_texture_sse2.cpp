// The nearest clamped texture faded straight into the target, as the smash pieces and other
// faded free polygons draw: what the SSE2 generator and faded writer give together, without the
// attribute buffer between them and only for the columns the writer touches.
#include <cassert>

#include "foundation/image/image_buffer_layout.h"
#include "graphics/clip/polygon_clip.h"
#include "render3d/span/span_access.h"
#include "render3d/span/span_lanes_sse2.h"
#include "render3d/span/span_routines.h"

namespace {

// Asks the memory for each row of a small texture (64 rows at most), its first and its last
// byte. Only a hint: nothing is read.
void PrefetchRows(const ImageBufferInfo& image) {
    if (image.height > 64) return;
    const std::int64_t last = (static_cast<std::int64_t>(image.width) * image.bitsPerPixel + 7) / 8 - 1;
    for (std::int32_t y = 0; y < image.height; ++y) {
        __builtin_prefetch(ImageRow(&image, y));
        __builtin_prefetch(ImageRow(&image, y) + last);
    }
}

template <bool kDepthTest>
std::int32_t FadedTextureLoop(VRenderContext* ctx) {
    VDrawingState& state = ctx->drawing;
    assert(state.transparency > 0 && state.transparency < 256 && (!kDepthTest || state.hasDepth));
    const ImageSpanHeader* header = SpanHeader(state.spans);
    const ImageSpan* records = SpanRecords(state.spans);
    const __m128i weight = _mm_set1_epi16(static_cast<std::int16_t>(state.transparency >> 1));
    VSpanState& span = state.span;
    // Small textures (pieces of a larger picture) and the target's next row are asked for ahead:
    // the rows are short, and each would otherwise wait on memory.
    PrefetchRows(state.texture.description);
    for (std::int32_t y = header->firstRow; y <= header->lastRow; ++y) {
        const ImageSpan& record = records[y - header->firstRow];
        LoadSpanEnds(span, record);
        PointSpanAtRow(state, y);
        if (y < header->lastRow) {
            const ImageSpan& next = records[y + 1 - header->firstRow];
            const std::uint8_t* row = state.target.pixels + std::int64_t{y + 1} * state.target.pitch;
            __builtin_prefetch(row + 4 * std::int64_t{next.left}, 1);
            __builtin_prefetch(row + 4 * std::int64_t{next.right}, 1);
        }
        const VRowSamplerSSE2 sampler(state);
        for (std::int32_t x = BlendStart(ctx); x <= span.right; x += 2) {
            std::uint32_t texels[2];
            const __m128d w = sampler.Sample(x, texels);
            FadeLanesSSE2<kDepthTest>(span.targetRow + x, span.depthRow + x,
                                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels)),
                                      kDepthTest ? sampler.Depth(w) : _mm_setzero_ps(), weight,
                                      x < span.right);
        }
        state.s += state.sStepY;
        state.t += state.tStepY;
        state.q += state.qStepY;
    }
    return 0;
}

}  // namespace

std::int32_t SpanLoopFadedTextureSSE2(VRenderContext* ctx) {
    return FadedTextureLoop<false>(ctx);
}

std::int32_t SpanLoopFadedTextureDepthSSE2(VRenderContext* ctx) {
    return FadedTextureLoop<true>(ctx);
}
