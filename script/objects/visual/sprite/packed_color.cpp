/*
 * Adds and scales packed colours one byte at a time, shifting each channel out, working on it in a
 * wider integer and shifting it back.
 */
#include "script/objects/visual/sprite/packed_color.h"

#include <algorithm>
#include <cmath>

VPackedColor VPackedColor::Add(VPackedColor other) const {
    VPackedColor sum;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t channel = ((value >> shift) & 0xFF) + ((other.value >> shift) & 0xFF);
        // Without the limit, 200 + 100 = 300 would carry into the next channel.
        sum.value |= std::min<std::uint32_t>(channel, 0xFF) << shift;
    }
    return sum;
}

VPackedColor& VPackedColor::AddAssign(VPackedColor other) {
    *this = Add(other);
    return *this;
}

VPackedColor VPackedColor::Scale(double factor) const {
    // Written so that a NaN factor counts as 0.
    const double held = factor >= 1.0 ? 1.0 : (factor > 0.0 ? factor : 0.0);
    // A factor of 1 gives the weight 256 and leaves a channel unchanged. A factor of 0.5 gives
    // 128, and 255 * 128 / 256 is cut down to 127.
    const double steps = std::nearbyint(held * 256.0);
    const auto weight = static_cast<std::uint32_t>(steps);
    VPackedColor scaled;
    for (int shift = 0; shift < 32; shift += 8) {
        scaled.value |= (((value >> shift) & 0xFF) * weight / 256) << shift;
    }
    return scaled;
}

VPackedColor& VPackedColor::ScaleAssign(double factor) {
    *this = Scale(factor);
    return *this;
}
