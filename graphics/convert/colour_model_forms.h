// The two forms of the forward luminance conversion: the plain form's 8-bit coefficients and the
// vector form's 16-bit ones (units of 1/16384), which differ in the last bit. The vector form also
// has an SSE2 row routine that gives the same bytes as its reference.
#pragma once
#include <cstdint>

enum class YuvForm { kPlain, kVector };

YuvForm CurrentYuvForm();
void RgbToYuvPlain(std::uint8_t* pixel);
void RgbToYuvVector(std::uint8_t* pixel);
// count 32-bit pixels in place.
void RgbToYuvRowSse2(std::uint8_t* pixels, std::int32_t count);
