// Copies PCM bytes with a left and right gain (0xFFFF full), for the outputs that play frames.
#pragma once
#include <cstdint>
#include <cstring>

namespace platform {

// The low half of the gain is for the left side and the high half for the right; mono uses the low
// half. Stereo input must begin with a left sample.
inline void CopyWithGain(std::uint8_t* out, const std::uint8_t* in, std::uint32_t bytes,
                         std::uint16_t channels, std::uint16_t bits, std::uint32_t gain) {
    if (gain == 0xFFFFFFFFu) {
        std::memcpy(out, in, bytes);
        return;
    }
    const std::int32_t sides[2] = {static_cast<std::int32_t>(gain & 0xFFFF),
                                   static_cast<std::int32_t>(gain >> 16)};
    if (bits == 8) {
        for (std::uint32_t i = 0; i < bytes; ++i) {
            const std::int32_t g = sides[channels == 2 ? i & 1 : 0];
            // Eight-bit silence is 128: at gain 0x8000 the byte 228 becomes 100 / 2 + 128 = 178.
            out[i] = static_cast<std::uint8_t>((in[i] - 128) * g / 0xFFFF + 128);
        }
        return;
    }
    for (std::uint32_t i = 0; i + 1 < bytes; i += 2) {
        std::int16_t sample;
        std::memcpy(&sample, in + i, 2);
        const std::int32_t g = sides[channels == 2 ? (i / 2) & 1 : 0];
        // Even -32768 × 0xFFFF fits in 32 bits.
        const auto scaled = static_cast<std::int16_t>(sample * g / 0xFFFF);
        std::memcpy(out + i, &scaled, 2);
    }
}

}  // namespace platform
