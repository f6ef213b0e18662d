// The vector forms of the lossless restoration's inner loops for blocks of side 8, whose rows are
// eight bytes: the same bytes as the plain loops in the decoder and its store routines.
#pragma once
#include <cstdint>

constexpr std::uint32_t kLosslessVectorSide = 8;

// One plane of 64 bytes, row by row: with `horizontal` each row becomes a running sum from its
// carry byte; each carry becomes the row's last byte; with `vertical` the rows are then summed
// downward from the line above, and the plane's last row becomes the line.
void RestorePlane8SSE2(std::uint8_t* plane, std::uint8_t* carry, std::uint8_t* line, bool horizontal,
                       bool vertical);
// Whole rows of 8 pixels of 32 bits from planes of 64 bytes: 3 planes keep each pixel's fourth
// byte, 4 planes write it.
void StoreRows8SSE2(const std::uint8_t* planes, std::uint32_t channels, std::uint8_t* target,
                    std::int32_t pitch, std::uint32_t rows);
