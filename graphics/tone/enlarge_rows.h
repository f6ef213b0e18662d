// The rows of the interpolating doubling of 32-bit images: a scalar reference and SSE2 routines
// that give the same bytes.
#pragma once
#include <cstddef>
#include <cstdint>

// Byte-wise average of two rows, rounded up.
void AverageRows(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::size_t bytes);
void AverageRowsSse2(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::size_t bytes);
// Output columns 2i + 1 are source pixel i, columns 2i the average of pixels i - 1 and i (column 0
// the first pixel), for source pixels from `from` on.
void InterpolateRow(std::uint8_t* out, const std::uint8_t* in, std::int32_t width, std::int32_t from = 0);
void InterpolateRowSse2(std::uint8_t* out, const std::uint8_t* in, std::int32_t width);
