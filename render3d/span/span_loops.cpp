#include <algorithm>
#include <cstring>

#include "foundation/system/processor.h"
#include "graphics/clip/polygon_clip.h"
#include "render3d/span/span_access.h"
#include "render3d/span/span_routines.h"

namespace {

enum class DepthUse { kTestAndWrite, kNone, kReadOnly, kFog, kNoTest };
enum class Form { kPlain, kSSE };

// The span record's ends and colour steps: m = 32768 / n, each colour channel from its left
// value × 128 by ((right − left) × m) >> 8 per pixel (9.7 fixed point).
void LoadSpan(VSpanState& state, const ImageSpan& record, Form form, bool fog) {
    LoadSpanEnds(state, record);
    const std::int32_t n = record.right - record.left + 1;
    // The SSE form rounds 32768 / n where the plain form truncates.
    const std::int32_t m = form == Form::kSSE && n > 255 ? (32768 + n / 2) / n : 32768 / n;
    for (int k = 0; k < 2; ++k)
        for (int c = 0; c < 3; ++c) {
            const std::int32_t left = record.leftAttributes[4 * k + c];
            const std::int32_t right = record.rightAttributes[4 * k + c];
            state.colourStart[k][c] = left * 128;
            state.colourStep[k][c] = ((right - left) * m) >> 8;
            if (form != Form::kSSE) continue;
            if (fog) {
                if (n == 1) state.colourStep[k][c] = (right - left) * 128;
                continue;
            }
            // The start moves back by the step times the uncovered part of the first pixel, so that
            // it refers to column left x; two halves, each held in 16 bits.
            const std::int32_t half =
                (state.colourStep[k][c] * static_cast<std::int32_t>(record.leftFraction >> 1)) >> 16;
            state.colourStart[k][c] =
                std::clamp(std::clamp(state.colourStart[k][c] - half, -32768, 32767) - half, -32768, 32767);
        }
}

// Fog toward the plane's fog colour by each pixel's depth: complete at 256 / fog scale.
void ApplyFog(VRenderContext* ctx, Form form) {
    const VDrawingState& state = ctx->drawing;
    if (state.fogScale == 0) return;
    for (std::int32_t x = state.span.leftEven; x < state.span.pairEnd; ++x) {
        const AttributeSlot a = AttributeAt(ctx, x);
        std::int32_t g = RoundFloatToInt(a.depth() * state.fogScale);
        std::uint32_t& colour = a.colour();
        if (form == Form::kSSE) {
            // As a signed 16-bit value, at most 256, negative values counting as 256; halved to 7 bits.
            g = static_cast<std::int16_t>(std::clamp(g, -32768, 32767));
            g = g < 0 || g > 256 ? 128 : g >> 1;
            std::int32_t channels[3];
            for (int c = 0; c < 3; ++c) {
                const std::int32_t value = ChannelOf(colour, c);
                channels[c] = value + (((state.fogColour[c] - value) * g) >> 7);
            }
            colour = (colour & 0xFF000000u) | PackChannels(channels[0], channels[1], channels[2]);
            continue;
        }
        if (g == 0) continue;
        if (g >= 256 || g < 0) {
            colour = (colour & 0xFF000000u) |
                     PackChannels(state.fogColour[0], state.fogColour[1], state.fogColour[2]);
            continue;
        }
        const std::int32_t w = (256 - g) >> 1;
        std::int32_t channels[3];
        for (int c = 0; c < 3; ++c) {
            const std::int32_t fog = state.fogColour[c];
            channels[c] = fog + (((ChannelOf(colour, c) - fog) * w) >> 7);
        }
        colour = (colour & 0xFF000000u) | PackChannels(channels[0], channels[1], channels[2]);
    }
}

std::int32_t RunSpanLoop(VRenderContext* ctx, DepthUse use, Form form) {
    VDrawingState& state = ctx->drawing;
    const ImageSpanHeader* header = SpanHeader(state.spans);
    const ImageSpan* records = SpanRecords(state.spans);
    for (std::int32_t y = header->firstRow; y <= header->lastRow; ++y) {
        VSpanState& span = state.span;
        LoadSpan(span, records[y - header->firstRow], form, use == DepthUse::kFog);
        PointSpanAtRow(state, y);
        const std::int32_t pairCount = span.pairEnd - span.leftEven;
        if (use == DepthUse::kReadOnly) {
            // The writer tests and writes a copy: the depth buffer is read, never written. Only the
            // span's own columns are copied: the pair range may reach past the buffer's last row.
            std::memcpy(ctx->columnBuffer + span.left, span.depthRow + span.left,
                        4 * std::size_t(span.right - span.left + 1));
            span.depthRow = ctx->columnBuffer;
        } else if (use == DepthUse::kNoTest) {
            // Every pixel passes against a far row; the depth buffer is left alone.
            std::fill_n(reinterpret_cast<std::uint32_t*>(ctx->columnBuffer) + span.leftEven, pairCount,
                        kFarDepthBits);
            span.depthRow = ctx->columnBuffer;
        } else if (!state.hasDepth && (use == DepthUse::kTestAndWrite || use == DepthUse::kFog)) {
            std::fill_n(reinterpret_cast<std::uint32_t*>(ctx->columnBuffer) + span.leftEven, pairCount,
                        kFarDepthBits);
        }
        ctx->spanRoutines.generator(ctx, span.right - span.left + 1);
        if (use == DepthUse::kFog) ApplyFog(ctx, form);
        ctx->spanRoutines.writer(ctx);
        if (use == DepthUse::kTestAndWrite && ctx->spanRoutines.edge != nullptr) ctx->spanRoutines.edge(ctx);
        state.s += state.sStepY;
        state.t += state.tStepY;
        state.q += state.qStepY;
    }
    return 0;
}

}  // namespace

std::int32_t RenderDrawNotPrepared(VRenderContext*) {
    return kRenderNotPrepared;
}

std::int32_t SpanLoopNone(VRenderContext*) {
    return 0;
}

std::int32_t SpanLoopDepthFPU(VRenderContext* ctx) {
    return RunSpanLoop(ctx, DepthUse::kTestAndWrite, Form::kPlain);
}

std::int32_t SpanLoopNoDepthFPU(VRenderContext* ctx) {
    return RunSpanLoop(ctx, DepthUse::kNone, Form::kPlain);
}

std::int32_t SpanLoopDepthReadOnlyFPU(VRenderContext* ctx) {
    return RunSpanLoop(ctx, DepthUse::kReadOnly, Form::kPlain);
}

std::int32_t SpanLoopFogFPU(VRenderContext* ctx) {
    return RunSpanLoop(ctx, DepthUse::kFog, Form::kPlain);
}

std::int32_t SpanLoopDepth(VRenderContext* ctx) {
    return RunSpanLoop(ctx, DepthUse::kTestAndWrite, Form::kSSE);
}

std::int32_t SpanLoopNoDepth(VRenderContext* ctx) {
    return RunSpanLoop(ctx, DepthUse::kNone, Form::kSSE);
}

std::int32_t SpanLoopDepthReadOnly(VRenderContext* ctx) {
    return RunSpanLoop(ctx, DepthUse::kReadOnly, Form::kSSE);
}

std::int32_t SpanLoopNoDepthTest(VRenderContext* ctx) {
    return RunSpanLoop(ctx, DepthUse::kNoTest, Form::kSSE);
}

std::int32_t SpanLoopFog(VRenderContext* ctx) {
    return RunSpanLoop(ctx, DepthUse::kFog, Form::kSSE);
}
