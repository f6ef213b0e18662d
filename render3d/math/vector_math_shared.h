// What both routine sets share: the two sign-flipping slots and the ordered integer image of a
// float, through which minimum, maximum and the depth keys compare floats as integers.
#pragma once
#include <bit>
#include <cstdint>

// Every negative float's low 31 bits inverted: the images order like the numbers.
inline std::int32_t OrderedFloatKey(float value) {
    const auto bits = std::bit_cast<std::int32_t>(value);
    return bits < 0 ? bits ^ 0x7FFFFFFF : bits;
}
inline float FloatFromOrderedKey(std::int32_t key) {
    return std::bit_cast<float>(key < 0 ? key ^ 0x7FFFFFFF : key);
}

void Vector3NegateShared(float* v);
void Matrix3NegateShared(float* m);
