// Reads a format record and picks the converter for its coding.
#include <algorithm>
#include <vector>

#include "sound/convert/sound_codecs.h"

namespace {

constexpr std::uint16_t kTagMsAdpcm = 2;
constexpr std::uint16_t kTagFloat = 3;
constexpr std::uint16_t kTagALaw = 6;
constexpr std::uint16_t kTagMuLaw = 7;
constexpr std::uint16_t kTagImaAdpcm = 0x11;
constexpr std::uint16_t kTagExtensible = 0xFFFE;

// Unsigned, as counts and tags need; the coefficients below are cast to signed by their reader.
std::uint32_t Load16(const std::uint8_t* at) {
    return at[0] | at[1] << 8u;
}

// The sub-format of an extensible record: the coding tag of a GUID that ends like every
// registered coding's, else 0.
std::uint16_t ExtensibleTag(const WaveFormat& format, const std::uint8_t* extra) {
    static constexpr std::uint8_t kSuffix[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    // The 22 bytes are the valid bits (2), the channel mask (4) and the GUID (16), whose first two
    // bytes carry the tag.
    if (extra == nullptr || format.extraSize < 22) return 0;
    const std::uint8_t* guid = extra + 6;
    if (!std::equal(kSuffix, kSuffix + 14, guid + 2)) return 0;
    return static_cast<std::uint16_t>(Load16(guid));
}

}  // namespace

std::unique_ptr<VSoundConverter> VSoundConverter::Open(const WaveFormat& format, const std::uint8_t* extra) {
    std::uint16_t tag = format.formatTag;
    if (tag == kTagExtensible) {
        tag = ExtensibleTag(format, extra);
        // Also turns away the 0 that ExtensibleTag returns for a record it does not accept.
        if (tag != kWaveFormatPcm && tag != kTagFloat) return nullptr;
    }
    const std::uint16_t channels = format.channels;
    const std::uint32_t bits = format.bitsPerSample;
    const std::uint32_t blockAlign = format.blockAlign;
    // The ADPCM cases divide by channels, so zero has to be refused before the switch.
    if (channels == 0 || format.samplesPerSec == 0) return nullptr;
    const WaveFormat output = MakePcmFormat(format.samplesPerSec, channels == 1 ? 1 : 2, 16);
    switch (tag) {
        case kWaveFormatPcm:
            // Limits the container to the 1 to 4 bytes that the linear converter reads.
            if (bits == 0 || bits > 32) return nullptr;
            // The container is whole bytes: 20 valid bits stand in 3 bytes.
            return MakeLinearConverter(output, channels, (bits + 7) / 8, false);
        case kTagFloat:
            if (bits != 32 && bits != 64) return nullptr;
            return MakeLinearConverter(output, channels, bits / 8, true);
        case kTagALaw:
        case kTagMuLaw:
            if (bits != 8) return nullptr;
            return MakeCompandedConverter(output, channels, tag);
        case kTagImaAdpcm: {
            // Block sizes must be multiples of 4 bytes a channel, as stereo codes alternate in
            // 4-byte words, and at least one word has to follow the header.
            if (bits != 4 || channels > 2 || blockAlign % (4 * channels) != 0 ||
                blockAlign <= 4u * channels) {
                return nullptr;
            }
            // The most frames the block can hold: 256 bytes in mono give 252 * 2 + 1 = 505.
            std::uint32_t frames = (blockAlign - 4 * channels) * 2 / channels + 1;
            // The record's own frame count may lower this but not raise it, which keeps the
            // decoder from reading past the block. Zero counts as not given.
            if (extra != nullptr && format.extraSize >= 2 && Load16(extra) != 0)
                frames = std::min(frames, Load16(extra));
            return MakeImaAdpcmConverter(output, blockAlign, frames);
        }
        case kTagMsAdpcm: {
            // Here the extra bytes are mandatory, because they carry the predictor table.
            if (bits != 4 || channels > 2 || blockAlign < 7u * channels || extra == nullptr ||
                format.extraSize < 4) {
                return nullptr;
            }
            const std::uint32_t count = Load16(extra + 2);
            // Each pair takes 4 bytes after the 4 of the two counts, so 7 pairs need 32. The size
            // is checked before the loop reads them.
            if (count == 0 || format.extraSize < 4 + 4 * count) return nullptr;
            std::vector<std::int16_t> coefficients(2 * count);
            for (std::uint32_t i = 0; i < 2 * count; ++i) {
                coefficients[i] = static_cast<std::int16_t>(Load16(extra + 4 + 2 * i));
            }
            // Two frames come from the header: 256 bytes in mono give 249 * 2 + 2 = 500. As above,
            // the record can only lower the number.
            std::uint32_t frames = (blockAlign - 7 * channels) * 2 / channels + 2;
            if (Load16(extra) != 0) frames = std::min(frames, Load16(extra));
            return MakeMsAdpcmConverter(output, blockAlign, frames, coefficients.data(), count);
        }
        default:
            return nullptr;
    }
}
