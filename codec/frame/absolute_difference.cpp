/*
 * Adds up byte differences one at a time without special processor instructions; the fourth byte
 * is found by its offset in the row, so rows must start on a pixel boundary.
 */
#include "codec/frame/absolute_difference.h"

#include <cstdlib>

std::uint64_t SumAbsoluteDifferencePlain(const AbsoluteDifferenceBlock& block) {
    std::uint64_t sum = 0;
    for (std::int32_t y = 0; y < block.rows; ++y) {
        const std::uint8_t* a = block.a + static_cast<std::intptr_t>(y) * block.pitchA;
        const std::uint8_t* b = block.b + static_cast<std::intptr_t>(y) * block.pitchB;
        for (std::int32_t i = 0; i < block.bytes; ++i)
            if (!block.fourBytePixels || (i & 3) != 3)
                sum += static_cast<std::uint64_t>(std::abs(a[i] - b[i]));
    }
    return sum;
}
