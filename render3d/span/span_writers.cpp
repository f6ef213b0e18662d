/*
 * Puts one span's generated pixels into the target row, then softens its ends. Two walkers, one
 * for opaque and one for blended drawing, run to span.right, test each pixel's depth and hand the
 * survivors to a small composing function. Where depth is in use, that function's answer decides
 * whether the pixel's depth is stored. The edge routine must run after a writer, because it
 * recognises drawn pixels by finding their depth in the depth row.
 */
#include <algorithm>
#include <bit>

#include "render3d/span/span_access.h"
#include "render3d/span/span_routines.h"

namespace {

// As a mask it ignores the two low bits of each channel, so it matches when every channel of T is
// 252 or more.
constexpr std::uint32_t kNearlyInvisible = 0xFCFCFC;
// z / 512: nine off the float's exponent.
constexpr std::uint32_t kDepthBiasExponent = 0x04800000;

// Opaque writers pass a pixel at equal or nearer depth.
bool PassesDepth(float stored, float z) {
    // For floats that are not negative, the order of the bit patterns is the order of the values.
    // Equality passes, so a later polygon can draw over an earlier one at the same depth.
    return DepthBits(z) <= DepthBits(stored);
}

// Blending writers pass a pixel nearer by more than the pair's bias: twice the pair's depth
// difference, at least z / 512.
bool PassesDepthWithTolerance(VRenderContext* ctx, std::int32_t x, float stored) {
    const AttributeSlot a = AttributeAt(ctx, x);
    const float z0 = a.pair->depth[0];
    const float z1 = a.pair->depth[1];
    const float spread = 2 * (z0 > z1 ? z0 - z1 : z1 - z0);
    const std::uint32_t zBits = DepthBits(z0);
    // The guard keeps the subtraction from wrapping for a very small depth, which gets 0 instead.
    // For z0 = 1.0 the bits 0x3F800000 become 0x3B000000, which is 1/512.
    const float fraction =
        zBits > kDepthBiasExponent ? std::bit_cast<float>(zBits - kDepthBiasExponent) : 0.0f;
    const float bias = DepthBits(spread) > DepthBits(fraction) ? spread : fraction;
    return a.depth() + bias < stored;
}

template <typename Compose>
void WriteOpaque(VRenderContext* ctx, bool depth, Compose compose) {
    const VSpanState& span = ctx->drawing.span;
    for (std::int32_t x = OpaqueStart(span); x <= span.right; ++x) {
        const AttributeSlot a = AttributeAt(ctx, x);
        if (depth && !PassesDepth(span.depthRow[x], a.depth())) continue;
        if (!compose(span.targetRow[x], a)) continue;
        if (depth) span.depthRow[x] = a.depth();
    }
}

template <typename Compose>
void WriteBlended(VRenderContext* ctx, Compose compose) {
    const VSpanState& span = ctx->drawing.span;
    for (std::int32_t x = BlendStart(ctx); x <= span.right; ++x) {
        const AttributeSlot a = AttributeAt(ctx, x);
        if (!PassesDepthWithTolerance(ctx, x, span.depthRow[x])) continue;
        if (compose(span.targetRow[x], a)) span.depthRow[x] = a.depth();
    }
}

// dst = D(dst) + S(C) with the tables of the constant transparency.
std::uint32_t Fade(const VDrawingState& state, std::uint32_t destination, std::uint32_t colour) {
    std::int32_t channels[3];
    for (int c = 0; c < 3; ++c)
        channels[c] =
            state.destinationWeight[ChannelOf(destination, c)] + state.sourceWeight[ChannelOf(colour, c)];
    return KeepFourth(destination, PackChannels(channels[0], channels[1], channels[2]));
}

bool Replace(std::uint32_t& destination, const AttributeSlot& a) {
    destination = a.colour();
    return true;
}

}  // namespace

void SpanWriteOpaque(VRenderContext* ctx) {
    WriteOpaque(ctx, true, Replace);
}

void SpanWriteOpaqueNoDepth(VRenderContext* ctx) {
    WriteOpaque(ctx, false, Replace);
}

void SpanWriteAlphaTest(VRenderContext* ctx) {
    WriteOpaque(ctx, true, [](std::uint32_t& destination, const AttributeSlot& a) {
        if ((a.transparency() & kAlphaTestBits) != 0) return false;
        destination = a.colour();
        return true;
    });
}

void SpanWriteFaded(VRenderContext* ctx) {
    const VDrawingState& state = ctx->drawing;
    WriteBlended(ctx, [&state](std::uint32_t& destination, const AttributeSlot& a) {
        destination = Fade(state, destination, a.colour());
        return true;
    });
}

void SpanWriteAlphaTestFaded(VRenderContext* ctx) {
    const VDrawingState& state = ctx->drawing;
    WriteBlended(ctx, [&state](std::uint32_t& destination, const AttributeSlot& a) {
        if ((a.transparency() & kAlphaTestBits) != 0) return false;
        destination = Fade(state, destination, a.colour());
        return true;
    });
}

void SpanWriteBlend(VRenderContext* ctx) {
    WriteBlended(ctx, [](std::uint32_t& destination, const AttributeSlot& a) {
        const std::uint32_t t = a.transparency() & 0x00FFFFFF;
        const std::uint32_t colour = a.colour();
        // The formula below would give the same channels for T = 0, since dst × 1 >> 8 is 0 for
        // any byte.
        if (t == 0) {
            destination = KeepFourth(destination, colour);
            return true;
        }
        // A black, nearly transparent pixel is dropped together with its depth, so it cannot hide
        // what is drawn behind it later.
        if ((t & kNearlyInvisible) == kNearlyInvisible && (colour & 0x00FFFFFF) == 0) return false;
        std::int32_t channels[3];
        // Adding 1 to T lets 255 keep the destination whole: 200 × 256 >> 8 is 200. With T = 127
        // and C = 50 the result is 100 + 50.
        for (int c = 0; c < 3; ++c)
            channels[c] = ((ChannelOf(destination, c) * (ChannelOf(t, c) + 1)) >> 8) + ChannelOf(colour, c);
        destination = KeepFourth(destination, PackChannels(channels[0], channels[1], channels[2]));
        return true;
    });
}

void SpanWriteBlendFaded(VRenderContext* ctx) {
    const VDrawingState& state = ctx->drawing;
    WriteBlended(ctx, [&state](std::uint32_t& destination, const AttributeSlot& a) {
        const std::uint32_t t = a.transparency();
        const std::uint32_t colour = a.colour();
        std::int32_t channels[3];
        for (int c = 0; c < 3; ++c) {
            // The table fades the opacity 255 − T just as it fades the colour, and the rest of 255
            // is the destination's share. If it maps 155 to 60, T = 100 keeps 195, and a
            // destination of 200 contributes 152.
            const std::int32_t kept = 255 - state.sourceWeight[255 - ChannelOf(t, c)];
            channels[c] =
                ((ChannelOf(destination, c) * kept) >> 8) + state.sourceWeight[ChannelOf(colour, c)];
        }
        destination = KeepFourth(destination, PackChannels(channels[0], channels[1], channels[2]));
        return true;
    });
}

void SpanEdgeSmoothFPU(VRenderContext* ctx) {
    const VSpanState& span = ctx->drawing.span;
    const ImageRect& clip = ctx->draw.clip;
    if (span.left == span.right) return;
    // Each end pixel moves toward its neighbour inside the span by the part the span covers, when
    // that neighbour was just drawn by this span.
    const std::int32_t inner = span.left + 1;
    if (inner > clip.left && DepthBits(span.depthRow[inner]) == DepthBits(AttributeAt(ctx, inner).depth())) {
        // A left fraction of 0x4000 gives 49151 >> 8 = 191, a weight out of 256.
        const auto weight = static_cast<std::int32_t>((65535 - span.leftFraction) >> 8);
        BlendToward(span.targetRow[span.left], AttributeAt(ctx, inner).colour(), weight, 8);
    }
    // The pixel blended here is the one after the span, so right + 1 must not pass clip.right.
    if (span.right < clip.right &&
        DepthBits(span.depthRow[span.right]) == DepthBits(AttributeAt(ctx, span.right).depth())) {
        const auto weight = static_cast<std::int32_t>(span.rightFraction >> 8);
        BlendToward(span.targetRow[span.right + 1], AttributeAt(ctx, span.right).colour(), weight, 8);
    }
}
