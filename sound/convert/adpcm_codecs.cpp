// The two ADPCM block codings. Each block starts with a header per channel that holds the first
// sample(s) and the coder's state, followed by 4-bit codes.
#include <algorithm>
#include <cstring>
#include <vector>

#include "sound/convert/sound_codecs.h"

namespace {

constexpr std::int16_t kImaSteps[] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// ImaState holds its index to 0..88, so the table must have exactly these 89 steps.
static_assert(sizeof(kImaSteps) / sizeof(kImaSteps[0]) == 89);
// Indexed by the low three bits of a code: small differences shrink the next step slowly, large
// ones raise it fast.
constexpr std::int32_t kImaIndexChange[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
// Factors in 256ths for the next delta, indexed by the raw code: 230 shrinks it to about 0.9, 768
// triples it. Codes 8 to 15 stand for -8 to -1, which is why the table falls again after its
// middle.
constexpr std::int32_t kMsAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                            768, 614, 512, 409, 307, 230, 230, 230};

std::int32_t Clamp16(std::int32_t value) {
    return std::clamp(value, -32768, 32767);
}
// The cast carries the sign: bytes FF FF give -1, not 65535.
std::int32_t Load16(const std::uint8_t* at) {
    return static_cast<std::int16_t>(at[0] | at[1] << 8);
}
// Copied bytewise because the output may lie at any address. The value is narrowed without a
// check, so callers clamp computed samples first.
void Store16(std::uint8_t* at, std::int32_t value) {
    const auto narrow = static_cast<std::int16_t>(value);
    std::memcpy(at, &narrow, 2);
}

// Running state of one channel. Each code changes both fields and the next code depends on them,
// so codes have to be decoded in order and none may be skipped.
struct ImaState {
    std::int32_t predictor;
    std::int32_t index;
    std::int32_t Decode(std::uint32_t code) {
        const std::int32_t step = kImaSteps[index];
        // The difference is about step * (low bits + 0.5) / 4, but each part is truncated on its
        // own, and merging the shifts would change the output. With step 7, code 7 gives 0 + 1 + 3
        // + 7 = 11 and code 15 gives -11.
        std::int32_t difference = step >> 3;
        if ((code & 1) != 0) difference += step >> 2;
        if ((code & 2) != 0) difference += step >> 1;
        if ((code & 4) != 0) difference += step;
        predictor = Clamp16((code & 8) != 0 ? predictor - difference : predictor + difference);
        // The step for this code was read above, so the new index acts from the next code on. From
        // index 0, code 7 moves to 8 and code 0 stays at 0.
        index = std::clamp(index + kImaIndexChange[code & 7], 0, 88);
        return predictor;
    }
};

// A unit is one block. The header restarts the state, so blocks decode independently and a damaged
// one does not spoil the next.
class ImaAdpcmConverter final : public VSoundConverter {
public:
    ImaAdpcmConverter(const WaveFormat& output, std::uint32_t blockAlign, std::uint32_t samplesPerBlock)
        : VSoundConverter(output, blockAlign, samplesPerBlock) {}

private:
    void DecodeUnits(const std::uint8_t* input, std::uint32_t units, std::uint8_t* output) override {
        for (std::uint32_t u = 0; u < units; ++u) {
            DecodeBlock(input + std::size_t{u} * unitBytes_, unitBytes_, unitFrames_,
                        output + std::size_t{u} * unitFrames_ * output_.blockAlign);
        }
    }
    std::uint32_t DecodePartial(const std::uint8_t* input, std::uint32_t bytes,
                                std::uint8_t* output) override {
        const std::uint32_t channels = output_.channels;
        // Without a complete header there is no starting state, so nothing is decoded.
        if (bytes < 4 * channels) return 0;
        // Mono codes give two frames a byte; stereo codes come in groups of 8 frames.
        const std::uint32_t codeBytes = bytes - 4 * channels;
        // The 1 is the frame held in the header. Mono with 10 code bytes gives 21 frames; stereo
        // with 20 uses 16 of them and gives 17, since an unfinished group lacks codes of one
        // channel. The caller's minimum with unitFrames_ keeps padding from being decoded.
        const std::uint32_t frames = 1 + (channels == 1 ? codeBytes * 2 : codeBytes / 8 * 8);
        return DecodeBlock(input, bytes, std::min(frames, unitFrames_), output);
    }

    std::uint32_t DecodeBlock(const std::uint8_t* block, std::uint32_t bytes, std::uint32_t frames,
                              std::uint8_t* output) {
        const std::uint32_t channels = output_.channels;
        // Room for two channels; Open refuses ADPCM with more.
        ImaState state[2];
        for (std::uint32_t c = 0; c < channels; ++c) {
            state[c].predictor = Load16(block + 4 * c);
            // Held to the last step, because the byte can be as high as 255 and indexes the table
            // directly.
            state[c].index = std::min<std::int32_t>(block[4 * c + 2], 88);
            Store16(output + c * 2, state[c].predictor);
        }
        const std::uint8_t* codes = block + 4 * channels;
        for (std::uint32_t f = 1; f < frames; ++f) {
            const std::uint32_t n = f - 1;  // code index within the channel
            for (std::uint32_t c = 0; c < channels; ++c) {
                // Mono: byte n / 2, low nibble first. Stereo: 4-byte words alternate the channels.
                const std::uint32_t at = channels == 1 ? n / 2 : (n / 8) * 8 + c * 4 + (n % 8) / 2;
                // Stereo example: n = 9 of channel 1 reads byte 8 + 4 + 0 = 12, and as n is odd,
                // its high nibble.
                const std::uint32_t code = (codes[at] >> ((n & 1) * 4)) & 0x0F;
                Store16(output + (std::size_t{f} * channels + c) * 2, state[c].Decode(code));
            }
        }
        return frames;
    }
};

// Predicts each sample from the two before it and adds a scaled correction. The coefficient pairs
// are copied, so the caller's array need not outlive the constructor.
class MsAdpcmConverter final : public VSoundConverter {
public:
    MsAdpcmConverter(const WaveFormat& output, std::uint32_t blockAlign, std::uint32_t samplesPerBlock,
                     const std::int16_t* coefficients, std::uint32_t count)
        : VSoundConverter(output, blockAlign, samplesPerBlock),
          coefficients_(coefficients, coefficients + 2 * count) {}

private:
    void DecodeUnits(const std::uint8_t* input, std::uint32_t units, std::uint8_t* output) override {
        for (std::uint32_t u = 0; u < units; ++u) {
            DecodeBlock(input + std::size_t{u} * unitBytes_, unitFrames_,
                        output + std::size_t{u} * unitFrames_ * output_.blockAlign);
        }
    }
    std::uint32_t DecodePartial(const std::uint8_t* input, std::uint32_t bytes,
                                std::uint8_t* output) override {
        const std::uint32_t channels = output_.channels;
        // A header takes 7 bytes a channel: one for the predictor and two each for delta, sample1
        // and sample2.
        if (bytes < 7 * channels) return 0;
        // The header itself holds two frames. Five code bytes after it add 10 frames in mono and 5
        // in stereo.
        const std::uint32_t frames = 2 + (bytes - 7 * channels) * 2 / channels;
        return DecodeBlock(input, std::min(frames, unitFrames_), output);
    }

    std::uint32_t DecodeBlock(const std::uint8_t* block, std::uint32_t frames, std::uint8_t* output) {
        const std::uint32_t channels = output_.channels;
        // Must be at least 1, or count - 1 below would wrap; Open refuses an empty table.
        const std::uint32_t count = static_cast<std::uint32_t>(coefficients_.size() / 2);
        std::int32_t first[2], second[2], delta[2], sample1[2], sample2[2];
        for (std::uint32_t c = 0; c < channels; ++c) {
            // A predictor beyond the record's table takes its last pair.
            const std::uint32_t predictor = std::min<std::uint32_t>(block[c], count - 1);
            first[c] = coefficients_[2 * predictor];
            second[c] = coefficients_[2 * predictor + 1];
            // Header fields are grouped by kind, not by channel: in stereo the deltas stand at 2
            // and 4, sample1 at 6 and 8, sample2 at 10 and 12.
            delta[c] = Load16(block + channels + 2 * c);
            sample1[c] = Load16(block + 3 * channels + 2 * c);
            sample2[c] = Load16(block + 5 * channels + 2 * c);
            // sample2 is the older of the two, so it is put out first.
            Store16(output + c * 2, sample2[c]);
            // A record may set one frame per block, and then the output has no room for a second.
            if (frames > 1) Store16(output + (channels + c) * 2, sample1[c]);
        }
        const std::uint8_t* codes = block + 7 * channels;
        // i counts codes over all channels, which simply alternate, high nibble first. The test
        // keeps frames - 2 from wrapping when there are fewer than two frames.
        for (std::uint32_t i = 0; i < (frames > 2 ? (frames - 2) * channels : 0); ++i) {
            const std::uint32_t c = i % channels;
            const std::int32_t code = (codes[i / 2] >> ((i & 1) != 0 ? 0 : 4)) & 0x0F;
            const std::int32_t signedCode = code >= 8 ? code - 16 : code;
            // Coefficients are in 256ths. With the pair 512, -256 and samples 100 and 90 (the
            // older), the prediction is 2 * 100 - 90 = 110; code 2 at delta 16 then makes 142.
            const std::int32_t predicted = (sample1[c] * first[c] + sample2[c] * second[c]) >> 8;
            const std::int32_t sample = Clamp16(predicted + signedCode * delta[c]);
            sample2[c] = sample1[c];
            sample1[c] = sample;
            // Adapted only after the sample has used the old delta. The floor of 16 keeps the
            // coder from getting stuck at zero: 230 * 16 >> 8 is 14 and is raised to 16.
            delta[c] = std::max((kMsAdaptation[code] * delta[c]) >> 8, 16);
            Store16(output + (2 * channels + i) * 2, sample);
        }
        return frames;
    }

    std::vector<std::int16_t> coefficients_;
};

}  // namespace

std::unique_ptr<VSoundConverter> MakeImaAdpcmConverter(const WaveFormat& output, std::uint32_t blockAlign,
                                                       std::uint32_t samplesPerBlock) {
    return std::make_unique<ImaAdpcmConverter>(output, blockAlign, samplesPerBlock);
}

std::unique_ptr<VSoundConverter> MakeMsAdpcmConverter(const WaveFormat& output, std::uint32_t blockAlign,
                                                      std::uint32_t samplesPerBlock,
                                                      const std::int16_t* coefficients,
                                                      std::uint32_t coefficientCount) {
    return std::make_unique<MsAdpcmConverter>(output, blockAlign, samplesPerBlock, coefficients,
                                              coefficientCount);
}
