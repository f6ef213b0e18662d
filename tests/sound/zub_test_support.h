// Sound coded by the tests: signals, the encoder run over them block by block, the decoder run
// over the coded blocks, and image/animation files that carry the coded sound.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "codec/context/decode_context.h"
#include "codec/context/encode_context.h"
#include "foundation/file/memory_file.h"
#include "sound/codec/zub_decoder.h"
#include "sound/codec/zub_encoder.h"
#include "tests/codec/jvk_fixtures.h"

// One coded block with its header kept apart from the coded bytes. The decoder takes the two
// separately, while BuildSoundFile joins them into one record.
struct ZUBCodedBlock {
    ZUBBlockHeader header;
    std::vector<std::uint8_t> bytes;
};

inline JVKSoundInfo MakeSoundInfo(std::uint32_t transformation, std::int32_t architecture,
                                  std::uint32_t channels, std::uint32_t bits, std::uint32_t degree = 10,
                                  std::uint32_t rate = 44100) {
    // Value initialisation leaves sampleCount at zero. EncodeBlocks works from the length of the
    // PCM, but a caller that builds a file from the result has to set the total itself.
    JVKSoundInfo info{};
    info.version = kZUBVersion;
    info.transformation = transformation;
    info.architecture = architecture;
    info.channelCount = channels;
    info.samplesPerSecond = rate;
    info.subbandDegree = degree;
    info.lappedDegree = 1;
    info.bitsPerSample = bits;
    return info;
}

// Interleaved 16-bit samples: two tones a channel with a little seeded noise.
inline std::vector<std::int16_t> ToneSamples(std::uint32_t frames, std::uint32_t channels,
                                             std::uint32_t seed = 1) {
    // Widening before the multiplication keeps the product from wrapping at 32 bits.
    std::vector<std::int16_t> samples(std::size_t{frames} * channels);
    std::uint32_t state = seed;
    for (std::uint32_t k = 0; k < frames; ++k) {
        for (std::uint32_t c = 0; c < channels; ++c) {
            // Unsigned arithmetic wraps, so a seed gives the same sequence on every run. The state
            // moves on once for each channel, which gives the channels different noise.
            state = state * 1103515245u + 12345u;
            // Takes ten bits, 0 to 1023, and centres them to -512 to 511.
            const double noise = static_cast<double>((state >> 16) & 0x3FF) - 512.0;
            // The sum stays within 9000 + 4000 + 512 = 13512 either way, so the cast to 16 bits
            // below cannot overflow. The channel number changes the pitch of the first tone and
            // the phase of the second, so swapped channels would be noticed.
            const double tone = 9000.0 * std::sin(k * (0.031 + 0.007 * c)) + 4000.0 * std::sin(k * 0.173 + c);
            samples[std::size_t{k} * channels + c] = static_cast<std::int16_t>(std::lrint(tone + noise));
        }
    }
    return samples;
}

// Keeps the byte order of the machine, with two bytes for each sample.
inline std::vector<std::uint8_t> AsBytes(const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

// Codes the interleaved PCM in blocks of blockSamples, every keyInterval-th block a key block.
inline std::vector<ZUBCodedBlock> EncodeBlocks(const JVKSoundInfo& info,
                                               const ZUBEncoderParameters* parameters,
                                               const std::vector<std::uint8_t>& pcm,
                                               std::uint32_t blockSamples, std::uint32_t keyInterval = 1) {
    // One encoder serves all blocks in order, since blocks that are not key blocks build on those
    // before them. A failure gives an empty result, never a partial one, so callers can check the
    // number of blocks.
    ZUBEncoder encoder;
    std::vector<ZUBCodedBlock> blocks;
    if (encoder.Initialize(info) != 0) return blocks;
    if (parameters != nullptr) encoder.SetParameter(*parameters);
    JVKOPEncodeContext context(65536);
    const std::uint32_t frameBytes = info.channelCount * info.bitsPerSample / 8;
    // The division drops an incomplete frame at the end of the PCM.
    const std::uint32_t total = static_cast<std::uint32_t>(pcm.size() / frameBytes);
    for (std::uint32_t first = 0, index = 0; first < total; first += blockSamples, ++index) {
        ZUBCodedBlock block;
        // The interval must not be zero. With 3, blocks 0, 3, 6 and 9 are key blocks; with the
        // default of 1, every block is.
        block.header.key = index % keyInterval == 0;
        // The last block takes what is left: 10700 samples in blocks of 2000 leave 700 for the
        // sixth.
        block.header.sampleCount = std::min(blockSamples, total - first);
        VMemoryFile out;
        out.Create(4096);
        // The context is reused, but each block gets a fresh output file, so its bytes can be
        // taken out on their own.
        context.SetOutputFile(&out);
        if (encoder.EncodeSound(&context, block.header, pcm.data() + std::size_t{first} * frameBytes) != 0)
            return {};
        block.bytes.resize(out.GetLength());
        // Writing leaves the position at the end, so without going back the read would find
        // nothing.
        out.Seek(0, kSeekBegin);
        out.Read(block.bytes.data(), static_cast<std::uint32_t>(block.bytes.size()));
        blocks.push_back(std::move(block));
    }
    return blocks;
}

// Decodes the blocks in order; empty when one fails.
inline std::vector<std::uint8_t> DecodeBlocks(const JVKSoundInfo& info,
                                              const std::vector<ZUBCodedBlock>& blocks) {
    // Kept across all blocks for the same reason as the encoder: the blocks must be decoded from
    // the first on, without gaps.
    ZUBDecoder decoder;
    if (decoder.Initialize(info) != 0) return {};
    JVKOPDecodeContext context(65536);
    const std::uint32_t frameBytes = info.channelCount * info.bitsPerSample / 8;
    std::vector<std::uint8_t> pcm;
    for (const ZUBCodedBlock& block : blocks) {
        VMemoryFile in;
        in.Open(block.bytes.data(), static_cast<std::uint32_t>(block.bytes.size()));
        context.SetInputFile(&in);
        // The size follows the header's sample count, so a short last block adds only its own
        // samples to the result.
        std::vector<std::uint8_t> out(std::size_t{block.header.sampleCount} * frameBytes);
        if (decoder.DecodeSound(&context, block.header, out.data()) != 0) return {};
        pcm.insert(pcm.end(), out.begin(), out.end());
    }
    return pcm;
}

// Signal-to-noise ratio in dB of the decoded samples against the original.
inline double SignalToNoise(const std::vector<std::int16_t>& original,
                            const std::vector<std::uint8_t>& decoded) {
    double signal = 0, noise = 0;
    for (std::size_t i = 0; i < original.size(); ++i) {
        std::int16_t value;
        // The decoded bytes must hold at least two for each original sample, as no length is
        // checked here.
        std::memcpy(&value, decoded.data() + 2 * i, 2);
        const double expected = original[i];
        signal += expected * expected;
        noise += (expected - value) * (expected - value);
    }
    // A noise sum of zero, from an exact match, is replaced by a tiny value to keep the ratio
    // finite. A signal sum 100 times the noise sum gives 20 dB.
    return 10 * std::log10(signal / (noise > 0 ? noise : 1e-9));
}

// An image/animation file with the sound information, an optional description text and one
// "SoundStm" record per block.
inline std::vector<std::uint8_t> BuildSoundFile(const JVKSoundInfo& info,
                                                const std::vector<ZUBCodedBlock>& blocks,
                                                const std::u16string& description = u"") {
    std::vector<std::uint8_t> infoBytes(kJVKSoundInfoSize);
    EncodeJVKSoundInfo(info, infoBytes.data());
    std::vector<JVKFixtureRecord> header = {{"FileHdr ", FileHeaderRecord()}, {"SoundInf", infoBytes}};
    if (!description.empty()) {
        // The text starts with the byte order mark of little-endian UTF-16, and each unit follows
        // with its low byte first: 'A' becomes 41 00.
        std::vector<std::uint8_t> text = {0xFF, 0xFE};
        for (char16_t unit : description) {
            text.push_back(static_cast<std::uint8_t>(unit));
            text.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
        header.push_back({"descript", text});
    }
    // With no blocks this stays empty, which gives a file that describes a sound but holds none of
    // it.
    std::vector<JVKFixtureRecord> stream;
    for (const ZUBCodedBlock& block : blocks) {
        // The buffer starts with the size of the encoded header, and the coded bytes are appended
        // behind it.
        std::vector<std::uint8_t> data(kZUBBlockHeaderSize);
        EncodeZUBBlockHeader(block.header, data.data());
        data.insert(data.end(), block.bytes.begin(), block.bytes.end());
        stream.push_back({"SoundStm", data});
    }
    return BuildJVKFile(header, stream);
}
