// The two forms of PCM conversion. The reference converts frame by frame; the block form widens a
// block of input frames to 16-bit stereo, changes its rate with SSE2 rows and narrows the result to
// the output, giving the same bytes. The block form serves the common ratios (at most
// kBlockInputPerOutput input frames per output frame, doubling at most kBlockMaxDoublings times);
// the reference serves the rest.
#pragma once
#include <cstdint>

#include "sound/mix/wave_format.h"

std::int32_t ConvertSamplesAs(const WaveFormat& output, void* outputData, const WaveFormat& input,
                              const void* inputData, std::uint32_t frames, bool blocks);

// What both forms share.
struct RateChange {
    std::uint64_t inputRate, outputRate, inputFrames, frames;
    // k when one rate times 2^k is the other, else -1.
    int powerOfTwo;
};

// The per-group step of doubling: the k-th part of a difference, a negative difference rounded by
// the last bit shifted out.
inline std::int32_t DeltaStep(std::int32_t difference, int k) {
    std::int32_t step = difference >> k;
    if (difference < 0) step += (difference >> (k - 1)) & 1;
    return step;
}

constexpr std::uint32_t kBlockInputPerOutput = 8;
constexpr int kBlockMaxHalvings = 3;
static_assert((1u << kBlockMaxHalvings) <= kBlockInputPerOutput);
constexpr int kBlockMaxDoublings = 4;

// The block form; false (nothing written) for a change it does not serve.
bool ConvertSamplesInBlocks(const WaveFormat& output, std::uint8_t* out, const WaveFormat& input,
                            const std::uint8_t* in, const RateChange& change);

// SSE2 rows on 16-bit stereo frames (`in` holds two samples per frame; `out` may lie at any byte).
// Interpolation: output frame j reads input frame (position + j × step) >> 16, less `base`, and
// the one after it, with the 12-bit fraction of that position.
void InterpolateRowSse2(std::uint8_t* out, const std::int16_t* in, std::uint32_t frames,
                        std::uint64_t position, std::uint64_t step, std::uint64_t base);
// Doubling: each of `groups` input frames gives 2^k output frames stepping toward the next input
// frame (which must be there, so groups + 1 frames are read).
void DoubleRowSse2(std::uint8_t* out, const std::int16_t* in, std::uint32_t groups, int k);
