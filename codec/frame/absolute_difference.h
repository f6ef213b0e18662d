// The kernel of the sum of absolute differences that the motion search scores every candidate
// with, in a plain and a vector form that give identical sums.
#pragma once
#include <cstdint>

// The sum of |a - b| over `rows` rows of `bytes` bytes of two pictures of the same depth, each
// row `pitch` bytes after the one before; with four-byte pixels the fourth byte of each is not
// counted.
struct AbsoluteDifferenceBlock {
    const std::uint8_t* a;
    std::int32_t pitchA;
    const std::uint8_t* b;
    std::int32_t pitchB;
    std::int32_t bytes;
    std::int32_t rows;
    bool fourBytePixels;
};
std::uint64_t SumAbsoluteDifferencePlain(const AbsoluteDifferenceBlock& block);
std::uint64_t SumAbsoluteDifferenceSSE2(const AbsoluteDifferenceBlock& block);
