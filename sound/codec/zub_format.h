// The sound coding's shared definitions: the accepted sound information, the 8-byte header of a
// coded block and the split of 16-bit values into a high-byte and a low-byte plane.
#pragma once
#include <cstdint>

#include "codec/file/jvk_records.h"

constexpr std::uint32_t kZUBVersion = 0x00020300;
constexpr std::uint32_t kZUBLossy = 5;
constexpr std::uint32_t kZUBLossyRotation = 0x105;
constexpr std::uint32_t kZUBLossless = kJVKLossless;
constexpr std::uint32_t kZUBMinSubbandDegree = 8;
constexpr std::uint32_t kZUBMaxSubbandDegree = 12;
// No block holds more samples per channel than this: larger counts are corrupt.
constexpr std::uint32_t kZUBMaxBlockSamples = 1u << 20;
constexpr std::uint32_t kZUBBlockHeaderSize = 8;
// Both sides of the Huffman-coded blocks (architectures -1 and -4) keep one tree per preceding
// byte. A block that is not a key block continues the Huffman code's state as it stands; with the
// arithmetic code (-16) it restarts the coder (low 0, range 0xFFFF) with the models kept.
constexpr std::int32_t kZUBHuffmanTreePerByte = 1;

// True for information that the decoder and the encoder both support.
bool IsSupportedSoundInfo(const JVKSoundInfo& info);
// The coding of the information is lossy (with or without rotation).
inline bool IsLossySoundInfo(const JVKSoundInfo& info) {
    return info.transformation == kZUBLossy || info.transformation == kZUBLossyRotation;
}

struct ZUBBlockHeader {
    bool key = false;               // the entropy coder's adaptive state starts afresh here
    std::uint32_t sampleCount = 0;  // per channel
};
void EncodeZUBBlockHeader(const ZUBBlockHeader& header, std::uint8_t* bytes);
ZUBBlockHeader DecodeZUBBlockHeader(const std::uint8_t* bytes);

// A 16-bit value as two bytes. The high byte is XORed with 0xFF when the low byte's bit 7 is
// set, so small negative values have a zero high byte as small positive ones do.
inline void SplitWord(std::int32_t value, std::uint8_t* high, std::uint8_t* low) {
    *low = static_cast<std::uint8_t>(value);
    const std::uint8_t sign = (*low & 0x80) != 0 ? 0xFF : 0;
    *high = static_cast<std::uint8_t>((value >> 8) ^ sign);
}
inline std::int16_t JoinWord(std::uint8_t high, std::uint8_t low) {
    const std::uint8_t sign = (low & 0x80) != 0 ? 0xFF : 0;
    return static_cast<std::int16_t>(low | ((high ^ sign) << 8));
}
