// The row kernels of the smoothing filter in their plain and vector forms, which give identical
// results: avg(a, b) = (a + b) >> 1 throughout.
#pragma once
#include <cstdint>

// Across one line of 32-bit pixels into another line (they must not overlap): the first and last
// pixel kept, every other byte
// avg(p, avg(left, right)). width >= 2.
void SmoothRowAcrossPlain(std::uint8_t* destination, const std::uint8_t* source, std::int32_t width);
void SmoothRowAcrossSSE2(std::uint8_t* destination, const std::uint8_t* source, std::int32_t width);
// Down: every byte avg(middle, avg(above, below)).
void SmoothRowDownPlain(std::uint8_t* destination, const std::uint8_t* above, const std::uint8_t* middle,
                        const std::uint8_t* below, std::int32_t bytes);
void SmoothRowDownSSE2(std::uint8_t* destination, const std::uint8_t* above, const std::uint8_t* middle,
                       const std::uint8_t* below, std::int32_t bytes);
