// What the span routines share: the attribute of a column, the depth compare and the channel
// arithmetic of colour words (blue, green, red in the low three bytes).
#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>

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
