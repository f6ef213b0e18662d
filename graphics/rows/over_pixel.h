// The over composition of one 32-bit pixel in plain integer arithmetic: the pixel is spread into
// 16-bit lanes of a 64-bit word (blue, red, green, alpha), so that one multiply scales all four
// channels by a factor of at most 256 without carries between lanes.
#pragma once
#include <cstdint>

constexpr std::uint64_t kOverLanes = 0x00FF00FF00FF00FFull;

inline std::uint64_t SpreadPixel(std::uint32_t p) {
    return (p & 0x00FF00FFull) | std::uint64_t{p & 0xFF00FF00u} << 24;
}

inline std::uint32_t GatherPixel(std::uint64_t lanes) {
    return static_cast<std::uint32_t>((lanes & 0x00FF00FFull) | ((lanes >> 24) & 0xFF00FF00ull));
}

// Every byte × opacity / 256 (opacity 0..256).
inline std::uint32_t ScalePixel(std::uint32_t p, std::uint32_t opacity) {
    return GatherPixel(((SpreadPixel(p) * opacity) >> 8) & kOverLanes);
}

// Colour d × (256 − A) / 256 + s saturated, alpha 255 − (255 − alpha) × (256 − A) / 256, A the
// alpha of s. A = 0 adds s's colour and A = 255 gives s.
inline std::uint32_t OverPixel32(std::uint32_t d, std::uint32_t s) {
    const std::uint64_t keep = 256 - (s >> 24);
    std::uint64_t lanes = ((SpreadPixel(d ^ 0xFF000000u) * keep) >> 8) & kOverLanes;
    lanes = (lanes ^ 0x00FF000000000000ull) + SpreadPixel(s & 0x00FFFFFFu);
    const std::uint64_t carry = lanes & 0x0100010001000100ull;
    return GatherPixel(lanes | (carry - (carry >> 8)));
}
