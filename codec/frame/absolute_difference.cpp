#include "codec/frame/absolute_difference.h"

#include <cstdlib>

std::uint64_t SumRowAbsoluteDifferencePlain(const std::uint8_t* a, const std::uint8_t* b, std::int32_t bytes,
                                            bool fourBytePixels) {
    std::uint64_t sum = 0;
    for (std::int32_t i = 0; i < bytes; ++i)
        if (!fourBytePixels || (i & 3) != 3) sum += static_cast<std::uint64_t>(std::abs(a[i] - b[i]));
    return sum;
}
