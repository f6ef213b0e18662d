/*
 * Works element by element over float arrays. The conversions to integers all go through
 * RoundClamp, while those from bytes keep the numeric value without scaling. A count of zero or
 * less leaves the arrays untouched.
 */
#include "codec/transform/float_arrays.h"

#include <cmath>

namespace {

// Rounds to nearest (ties to even) and clamps; NaN goes to the low end.
inline std::int32_t RoundClamp(float value, std::int32_t low, std::int32_t high) {
    // Negated so that a NaN, for which >= is false, ends here. Both bounds are tested before the
    // cast, because converting a float beyond the integer's range is undefined.
    if (!(value >= static_cast<float>(low))) return low;
    if (value >= static_cast<float>(high)) return high;
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    const std::int32_t rounded = static_cast<std::int32_t>(std::nearbyint(value));
    return rounded > high ? high : rounded;
}

}  // namespace

void ScaleFloatArray(float* values, float factor, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) values[i] *= factor;
}

void MultiplyFloatArrays(float* values, const float* factors, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) values[i] *= factors[i];
}

void ConvertFloatToInt16(std::int16_t* destination, std::int32_t stride, const float* values,
                         std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i)
        destination[i * stride] = static_cast<std::int16_t>(RoundClamp(values[i], -32768, 32767));
}

void ConvertUInt8ToFloat(float* values, const std::uint8_t* bytes, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) values[i] = bytes[i];
}

void ConvertInt8ToFloat(float* values, const std::int8_t* bytes, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) values[i] = bytes[i];
}

void ConvertFloatToUInt8(std::uint8_t* bytes, const float* values, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(RoundClamp(values[i], 0, 255));
}

void ConvertFloatToInt8(std::int8_t* bytes, const float* values, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::int8_t>(RoundClamp(values[i], -128, 127));
}
