// The description of a wave format as sound files and the output device give it: a format tag,
// the channel count, the sampling rate, the bytes per second and per frame, the bits per sample
// and the number of extra bytes that follow the 18-byte record in a file.
#pragma once
#include <cstdint>

constexpr std::uint16_t kWaveFormatPcm = 1;
// Bytes of the record as stored, before any extra bytes.
constexpr std::uint32_t kWaveFormatRecordSize = 18;

struct WaveFormat {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t extraSize = 0;
};

// A PCM format with block align and bytes per second derived from the rest.
inline WaveFormat MakePcmFormat(std::uint32_t samplesPerSec, std::uint16_t channels, std::uint16_t bits) {
    WaveFormat format;
    format.formatTag = kWaveFormatPcm;
    format.channels = channels;
    format.samplesPerSec = samplesPerSec;
    format.blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    format.avgBytesPerSec = samplesPerSec * format.blockAlign;
    format.bitsPerSample = bits;
    return format;
}

// The formats that the mixing routines work on: 1 or 2 channels of 8 or 16 bits at a non-zero
// rate. Every frame size and rate that they divide by comes from such a format.
inline bool IsMixableFormat(const WaveFormat& format) {
    return (format.channels == 1 || format.channels == 2) &&
           (format.bitsPerSample == 8 || format.bitsPerSample == 16) && format.samplesPerSec != 0;
}

// Bytes of one frame of a mixable format.
inline std::uint32_t MixableFrameBytes(const WaveFormat& format) {
    return format.channels * format.bitsPerSample / 8u;
}
