// Row loops for routines that work on four 32-bit pixels at a time.
#pragma once
#include <cstdint>
#include <cstring>

// Runs four(p) over a row of count 32-bit pixels in place, four pixels at a time; the last one to
// three go through a zero-padded copy, so the routine never reads or writes past the row.
template <typename Four>
void ForEachFourPixels(std::uint8_t* pixels, std::int32_t count, Four four) {
    std::int32_t x = 0;
    for (; x + 4 <= count; x += 4) four(pixels + 4 * x);
    if (x < count) {
        alignas(16) std::uint8_t tail[16] = {};
        const auto bytes = static_cast<std::size_t>(count - x) * 4;
        std::memcpy(tail, pixels + 4 * x, bytes);
        four(tail);
        std::memcpy(pixels + 4 * x, tail, bytes);
    }
}
