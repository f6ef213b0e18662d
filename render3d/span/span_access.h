// What the span routines share: the attribute of a column, the depth compare and the channel
// arithmetic of colour words (blue, green, red in the low three bytes).
#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>

#include "graphics/clip/polygon_clip.h"
#include "render3d/context/render_context.h"

struct AttributeSlot {
    VAttributePair* pair;
    int slot;
    std::uint32_t& transparency() const { return pair->transparency[slot]; }
    std::uint32_t& colour() const { return pair->colour[slot]; }
    float& depth() const { return pair->depth[slot]; }
};

// The attribute of column x of the current span.
inline AttributeSlot AttributeAt(VRenderContext* ctx, std::int32_t x) {
    const std::int32_t index = x - ctx->drawing.span.leftEven;
    return {ctx->attributes + (index >> 1), index & 1};
}

inline std::uint32_t DepthBits(float z) {
    return std::bit_cast<std::uint32_t>(z);
}

inline std::int32_t ChannelOf(std::uint32_t colour, int c) {
    return static_cast<std::int32_t>((colour >> (8 * c)) & 0xFF);
}

// The three channels clamped to 0..255 into a colour word with a zero fourth byte.
inline std::uint32_t PackChannels(std::int32_t blue, std::int32_t green, std::int32_t red) {
    return static_cast<std::uint32_t>(std::clamp(blue, 0, 255)) |
           static_cast<std::uint32_t>(std::clamp(green, 0, 255)) << 8 |
           static_cast<std::uint32_t>(std::clamp(red, 0, 255)) << 16;
}

inline std::uint32_t KeepFourth(std::uint32_t destination, std::uint32_t colour) {
    return (destination & 0xFF000000u) | (colour & 0x00FFFFFF);
}

// Moves the target pixel toward a colour by weight / 2^bits.
inline void BlendToward(std::uint32_t& pixel, std::uint32_t colour, std::int32_t weight, int bits) {
    std::int32_t channels[3];
    for (int c = 0; c < 3; ++c) {
        const std::int32_t d = ChannelOf(pixel, c);
        channels[c] = d + (((ChannelOf(colour, c) - d) * weight) >> bits);
    }
    pixel = KeepFourth(pixel, PackChannels(channels[0], channels[1], channels[2]));
}

// More than 1/256 of an opaque span's first pixel uncovered: the edge routine blends it instead.
constexpr std::uint32_t kOpaqueFirstPixelLimit = 256;
constexpr std::uint32_t kAlphaTestBits = 0x808080;

inline std::int32_t OpaqueStart(const VSpanState& span) {
    return span.left + (span.leftFraction > kOpaqueFirstPixelLimit ? 1 : 0);
}

// A column shared by two adjacent blended polygons is blended once: only a span that starts on the
// clip's left edge with no uncovered part keeps its first pixel.
inline std::int32_t BlendStart(VRenderContext* ctx) {
    const VSpanState& span = ctx->drawing.span;
    return span.left + (span.leftFraction > 0 || span.left > ctx->draw.clip.left ? 1 : 0);
}

// The span record's ends: its columns, the column pairs it covers and its edge fractions.
inline void LoadSpanEnds(VSpanState& span, const ImageSpan& record) {
    span.left = record.left;
    span.leftEven = record.left & ~1;
    span.right = record.right;
    span.pairEnd = ((record.right + 1) & ~1) + 2;
    span.leftFraction = record.leftFraction;
    span.rightFraction = record.rightFraction;
}

// Points the span at row y of the target and of the depth buffer.
inline void PointSpanAtRow(VDrawingState& state, std::int32_t y) {
    VSpanState& span = state.span;
    span.y = y;
    span.targetRow =
        reinterpret_cast<std::uint32_t*>(state.target.pixels + std::int64_t{y} * state.target.pitch);
    span.depthRow = reinterpret_cast<float*>(state.depth.pixels + std::int64_t{y} * state.depth.pitch);
}
