// Float array helpers of the codecs: scaling and conversions between floats and small integers.
// Rounding is to nearest with ties to even, as the processor rounds by default.
#pragma once
#include <cstdint>

void ScaleFloatArray(float* values, float factor, std::int32_t count);
void MultiplyFloatArrays(float* values, const float* factors, std::int32_t count);
// Rounded and saturated to -32768..32767; the destination stride counts elements.
void ConvertFloatToInt16(std::int16_t* destination, std::int32_t stride, const float* values,
                         std::int32_t count);
void ConvertUInt8ToFloat(float* values, const std::uint8_t* bytes, std::int32_t count);
void ConvertInt8ToFloat(float* values, const std::int8_t* bytes, std::int32_t count);
// Rounded and clamped to 0..255 or -128..127.
void ConvertFloatToUInt8(std::uint8_t* bytes, const float* values, std::int32_t count);
void ConvertFloatToInt8(std::int8_t* bytes, const float* values, std::int32_t count);
