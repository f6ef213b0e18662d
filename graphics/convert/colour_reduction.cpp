/*
 * Reduces colours one at a time, with a generator that moves on at each call, so results depend on
 * the order of the pixels.
 */
#include "graphics/convert/colour_reduction.h"

#include <algorithm>

std::uint16_t Dither15::Reduce(std::uint32_t colour) {
    std::uint32_t threshold = bytesPerPixel_;
    std::uint32_t word = 0;
    for (int k = 0; k < 3; ++k) {
        const std::uint32_t v = (colour >> (8 * k)) & 0xFF;
        generator_ = 9 * generator_ - 0x7BC54AC7u;
        // The dropped bits become the threshold's top bits. For v = 100 they are 4, half the
        // range, so 12 becomes 13 about half the time.
        threshold = threshold >> 3 | (v & 7) << 29;
        const std::uint32_t q = (v >> 3) + (generator_ < threshold ? 1 : 0);
        word |= std::min<std::uint32_t>(q, 31) << (5 * k);
    }
    return static_cast<std::uint16_t>(word);
}

std::uint32_t PaletteMatcher::Match(std::uint32_t colour) {
    std::uint32_t best = 0x3FFFF, second = 0x3FFFF;
    std::uint32_t bestIndex = 0, secondIndex = 0;
    for (std::uint32_t i = 0; i < count_; ++i) {
        std::uint32_t distance = 0;
        for (int k = 0; k < 3; ++k) {
            const std::int32_t d = static_cast<std::int32_t>((colour >> (8 * k)) & 0xFF) -
                                   static_cast<std::int32_t>((palette_[i] >> (8 * k)) & 0xFF);
            distance += static_cast<std::uint32_t>(d * d);
        }
        if (distance < best) {
            second = best, secondIndex = bestIndex;
            best = distance, bestIndex = i;
        } else if (distance < second) {
            second = distance, secondIndex = i;
        }
    }
    generator_ = 5 * generator_ + 0x351A29F3u;
    // Distances reach at most 195075, below the 18-bit maximum used as the start value. An exact
    // match has distance 0 and is never replaced by the second.
    return (generator_ & 0x3FFFF) < best ? secondIndex : bestIndex;
}
