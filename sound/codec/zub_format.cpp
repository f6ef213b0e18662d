/*
 * Decides which sound information the coding accepts and converts a block's header to and from its
 * 8 bytes.
 */
#include "sound/codec/zub_format.h"

#include "foundation/core/little_endian.h"

bool IsSupportedSoundInfo(const JVKSoundInfo& info) {
    if (info.channelCount != 1 && info.channelCount != 2) return false;
    if (info.transformation == kZUBLossless)
        return info.architecture == kJVKHuffmanCode && (info.bitsPerSample == 8 || info.bitsPerSample == 16);
    if (!IsLossySoundInfo(info)) return false;
    return (info.architecture == kJVKGammaCode || info.architecture == kJVKHuffmanCode ||
            info.architecture == kJVKArithmeticCode) &&
           info.subbandDegree >= kZUBMinSubbandDegree && info.subbandDegree <= kZUBMaxSubbandDegree &&
           info.lappedDegree == 1 && info.bitsPerSample == 16;
}

void EncodeZUBBlockHeader(const ZUBBlockHeader& header, std::uint8_t* bytes) {
    bytes[0] = 1;
    bytes[1] = header.key ? 1 : 0;
    bytes[2] = bytes[3] = 0;
    // A count of 300 is stored as 2C 01 00 00 in hexadecimal.
    WriteLittleEndian32(bytes + 4, header.sampleCount);
}

// Takes only the key bit and the count; the other bytes are not looked at, and bounding the count
// is left to the caller.
ZUBBlockHeader DecodeZUBBlockHeader(const std::uint8_t* bytes) {
    ZUBBlockHeader header;
    header.key = (bytes[1] & 1) != 0;
    header.sampleCount = ReadLittleEndian32(bytes + 4);
    return header;
}
