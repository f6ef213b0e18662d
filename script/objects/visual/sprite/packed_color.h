// A packed 32-bit colour (bytes blue, green, red, alpha from the lowest) with the per-channel
// operations that colour animations use: a saturating sum and a scale by a factor of 0 to 1.
#pragma once
#include <cstdint>

struct VPackedColor {
    std::uint32_t value = 0;

    // Channel by channel, each sum held at 255.
    VPackedColor Add(VPackedColor other) const;
    VPackedColor& AddAssign(VPackedColor other);
    // Each channel times the factor in 1/256 steps (rounded to nearest, ties to even); factors
    // outside 0..1 are held at its ends so that no channel overflows into its neighbour.
    VPackedColor Scale(double factor) const;
    VPackedColor& ScaleAssign(double factor);
};
