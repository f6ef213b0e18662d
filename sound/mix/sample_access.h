// Loads and stores of 16-bit samples at any address (sound data may start at an odd byte), and
// saturation to the 16-bit and 8-bit ranges.
#pragma once
#include <cstdint>
#include <cstring>

inline std::int32_t LoadSample16(const std::uint8_t* at) {
    std::int16_t value;
    std::memcpy(&value, at, 2);
    return value;
}
inline void StoreSample16(std::uint8_t* at, std::int32_t value) {
    const std::int16_t narrow = static_cast<std::int16_t>(value);
    std::memcpy(at, &narrow, 2);
}
inline std::int32_t Saturate16(std::int32_t value) {
    return value < -32768 ? -32768 : (value > 32767 ? 32767 : value);
}
inline std::int32_t Saturate8(std::int32_t value) {
    return value < 0 ? 0 : (value > 255 ? 255 : value);
}
