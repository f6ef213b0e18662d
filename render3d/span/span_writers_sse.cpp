// The pixel writers and edge routine of the SSE form: opaque writers pass a pixel only when it is
// strictly nearer (stored > new as signed integers), faded and blend-faded writers compare the
// floats, weights are 7-bit, and a blend leaves the depth of an invisible pixel alone.
#include <algorithm>

#include "render3d/span/span_access.h"
#include "render3d/span/span_routines.h"

namespace {

constexpr std::uint32_t kInvisible = 0x00FFFFFF;
constexpr std::int32_t kReadOnlyTolerance = 128;  // units of the depth value's last bit

enum class Depth { kNone, kSigned, kFloat, kReadOnly };

bool Passes(Depth test, float stored, float z) {
    switch (test) {
        case Depth::kSigned:
            return static_cast<std::int32_t>(DepthBits(stored)) > static_cast<std::int32_t>(DepthBits(z));
        case Depth::kFloat:
            return z < stored;
        case Depth::kReadOnly:
            return static_cast<std::int64_t>(static_cast<std::int32_t>(DepthBits(stored))) +
                       kReadOnlyTolerance >
                   static_cast<std::int32_t>(DepthBits(z));
        case Depth::kNone:
            break;
    }
    return true;
}

// compose returns whether the pixel's depth is written (with a depth test that writes).
template <typename Compose>
void Write(VRenderContext* ctx, std::int32_t start, Depth test, bool writesDepth, Compose compose) {
    const VSpanState& span = ctx->drawing.span;
    for (std::int32_t x = start; x <= span.right; ++x) {
        const AttributeSlot a = AttributeAt(ctx, x);
        if (test != Depth::kNone && !Passes(test, span.depthRow[x], a.depth())) continue;
        if (compose(span.targetRow[x], a) && writesDepth) span.depthRow[x] = a.depth();
    }
}

bool Replace(std::uint32_t& destination, const AttributeSlot& a) {
    destination = a.colour();
    return true;
}

bool AlphaTested(std::uint32_t& destination, const AttributeSlot& a) {
    if ((a.transparency() & kAlphaTestBits) != 0) return false;
    destination = a.colour();
    return true;
}

// dst = C + ((dst − C) × (a >> 1)) >> 7, a the constant transparency.
std::uint32_t Fade(std::int32_t transparency, std::uint32_t destination, std::uint32_t colour) {
    const std::int32_t weight = transparency >> 1;
    std::int32_t channels[3];
    for (int c = 0; c < 3; ++c) {
        const std::int32_t source = ChannelOf(colour, c);
        channels[c] = source + (((ChannelOf(destination, c) - source) * weight) >> 7);
    }
    return KeepFourth(destination, PackChannels(channels[0], channels[1], channels[2]));
}

// dst = min(255, (dst × T) >> 8 + C). An invisible pixel (T all set, C 0) is left alone, colour
// and depth: the formula would darken what lies behind it by 1/256.
bool Blend(std::uint32_t& destination, const AttributeSlot& a) {
    const std::uint32_t t = a.transparency() & kInvisible;
    const std::uint32_t colour = a.colour() & kInvisible;
    if (t == kInvisible && colour == 0) return false;
    std::int32_t channels[3];
    for (int c = 0; c < 3; ++c)
        channels[c] = ((ChannelOf(destination, c) * ChannelOf(t, c)) >> 8) + ChannelOf(colour, c);
    destination = KeepFourth(destination, PackChannels(channels[0], channels[1], channels[2]));
    return true;
}

// The pixel's opacity and colour both scaled by (256 − a) / 256.
bool BlendFaded(std::int32_t transparency, std::uint32_t& destination, const AttributeSlot& a) {
    const std::uint32_t t = a.transparency() & kInvisible;
    const std::uint32_t colour = a.colour() & kInvisible;
    if (t == kInvisible && colour == 0) return false;
    const std::int32_t weight = (256 - transparency) >> 1;
    std::int32_t channels[3];
    for (int c = 0; c < 3; ++c) {
        const std::int32_t d = ChannelOf(destination, c);
        const std::int32_t covered = (d * (255 - ChannelOf(t, c))) >> 8;
        channels[c] = d + (((ChannelOf(colour, c) - covered) * weight) >> 7);
    }
    destination = KeepFourth(destination, PackChannels(channels[0], channels[1], channels[2]));
    return true;
}

// Blends the pixel at x toward colour by weight when the stored depth lies behind depth.
void SmoothOnePixel(VRenderContext* ctx, std::int32_t x, std::uint32_t colour, std::int32_t weight,
                    float depth) {
    const VSpanState& span = ctx->drawing.span;
    if (static_cast<std::int32_t>(DepthBits(span.depthRow[x])) > static_cast<std::int32_t>(DepthBits(depth)))
        BlendToward(span.targetRow[x], colour, weight, 7);
}

}  // namespace

void SpanWriteOpaqueSSE(VRenderContext* ctx) {
    Write(ctx, OpaqueStart(ctx->drawing.span), Depth::kSigned, true, Replace);
}

void SpanWriteOpaqueNoDepthSSE(VRenderContext* ctx) {
    Write(ctx, OpaqueStart(ctx->drawing.span), Depth::kNone, false, Replace);
}

void SpanWriteAlphaTestSSE(VRenderContext* ctx) {
    Write(ctx, OpaqueStart(ctx->drawing.span), Depth::kSigned, true, AlphaTested);
}

void SpanWriteFadedSSE(VRenderContext* ctx) {
    const std::int32_t t = ctx->drawing.transparency;
    Write(ctx, BlendStart(ctx), Depth::kFloat, true, [t](std::uint32_t& destination, const AttributeSlot& a) {
        destination = Fade(t, destination, a.colour());
        return true;
    });
}

void SpanWriteFadedNoDepthSSE(VRenderContext* ctx) {
    const std::int32_t t = ctx->drawing.transparency;
    Write(ctx, BlendStart(ctx), Depth::kNone, false, [t](std::uint32_t& destination, const AttributeSlot& a) {
        destination = Fade(t, destination, a.colour());
        return true;
    });
}

void SpanWriteAlphaTestFadedSSE(VRenderContext* ctx) {
    const std::int32_t t = ctx->drawing.transparency;
    Write(ctx, BlendStart(ctx), Depth::kFloat, true, [t](std::uint32_t& destination, const AttributeSlot& a) {
        if ((a.transparency() & kAlphaTestBits) != 0) return false;
        destination = Fade(t, destination, a.colour());
        return true;
    });
}

void SpanWriteBlendSSE(VRenderContext* ctx) {
    Write(ctx, BlendStart(ctx), Depth::kSigned, true, Blend);
}

void SpanWriteBlendNoDepthSSE(VRenderContext* ctx) {
    Write(ctx, BlendStart(ctx), Depth::kNone, false, Blend);
}

void SpanWriteBlendNoDepthWriteSSE(VRenderContext* ctx) {
    Write(ctx, BlendStart(ctx), Depth::kReadOnly, false, Blend);
}

void SpanWriteBlendFadedSSE(VRenderContext* ctx) {
    const std::int32_t t = ctx->drawing.transparency;
    Write(ctx, BlendStart(ctx), Depth::kFloat, true,
          [t](std::uint32_t& destination, const AttributeSlot& a) { return BlendFaded(t, destination, a); });
}

void SpanEdgeSmoothSSE(VRenderContext* ctx) {
    const VSpanState& span = ctx->drawing.span;
    const ImageRect& clip = ctx->draw.clip;
    const auto leftWeight = static_cast<std::int32_t>((65535 - span.leftFraction) >> 9);
    const auto rightWeight = static_cast<std::int32_t>(span.rightFraction >> 9);
    if (span.left == span.right) {
        // A one-pixel span blends its own pixel and the one after it toward its colour where what is
        // stored lies behind the farther of its pair's depths.
        const AttributeSlot a = AttributeAt(ctx, span.left);
        const float depth = std::max(a.pair->depth[0], a.pair->depth[1]);
        if (span.left > clip.left) SmoothOnePixel(ctx, span.left, a.colour(), leftWeight, depth);
        if (span.right < clip.right) SmoothOnePixel(ctx, span.right + 1, a.colour(), rightWeight, depth);
        return;
    }
    const std::int32_t inner = span.left + 1;
    if (inner > clip.left && DepthBits(span.depthRow[inner]) == DepthBits(AttributeAt(ctx, inner).depth()))
        BlendToward(span.targetRow[span.left], AttributeAt(ctx, inner).colour(), leftWeight, 7);
    if (span.right < clip.right &&
        DepthBits(span.depthRow[span.right]) == DepthBits(AttributeAt(ctx, span.right).depth()))
        BlendToward(span.targetRow[span.right + 1], AttributeAt(ctx, span.right).colour(), rightWeight, 7);
}
