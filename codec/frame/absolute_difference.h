// The row kernel of the sum of absolute differences that the motion search scores every
// candidate with, in a plain and a vector form that give identical sums.
#pragma once
#include <cstdint>

// The sum of |a - b| over `bytes` bytes of two rows of pixels of the same depth; with four-byte
// pixels the fourth byte of each is not counted.
std::uint64_t SumRowAbsoluteDifferencePlain(const std::uint8_t* a, const std::uint8_t* b, std::int32_t bytes,
                                            bool fourBytePixels);
std::uint64_t SumRowAbsoluteDifferenceSSE2(const std::uint8_t* a, const std::uint8_t* b, std::int32_t bytes,
                                           bool fourBytePixels);
