// Conversion of PCM frames to another format and rate. Everything that is not a plain copy goes
// through 16-bit stereo: the input is widened (its last frame repeated once, so that stepping
// toward the next frame never reads past the data), its rate changed, and the result narrowed.
#include <algorithm>
#include <cstring>

#include "foundation/core/error.h"
#include "sound/mix/mixing_routines.h"
#include "sound/mix/sample_access.h"
#include "sound/mix/sound_memory.h"

namespace {

struct StereoFrame {
    std::int32_t left, right;
};

StereoFrame LoadWide(const std::uint8_t* wide, std::uint64_t index) {
    return {LoadSample16(wide + index * 4), LoadSample16(wide + index * 4 + 2)};
}
void StoreWide(std::uint8_t* wide, std::uint64_t index, StereoFrame frame) {
    StoreSample16(wide + index * 4, frame.left);
    StoreSample16(wide + index * 4 + 2, frame.right);
}

void Widen(std::uint8_t* wide, const WaveFormat& input, const std::uint8_t* data, std::uint64_t frames) {
    const bool stereo = input.channels == 2;
    for (std::uint64_t i = 0; i < frames; ++i) {
        StereoFrame frame;
        if (input.bitsPerSample == 8) {
            const std::uint8_t* at = data + i * input.channels;
            frame.left = (at[0] - 128) << 8;
            frame.right = stereo ? (at[1] - 128) << 8 : frame.left;
        } else {
            const std::uint8_t* at = data + i * input.channels * 2;
            frame.left = LoadSample16(at);
            frame.right = stereo ? LoadSample16(at + 2) : frame.left;
        }
        StoreWide(wide, i, frame);
    }
    StoreWide(wide, frames, LoadWide(wide, frames - 1));
}

// The k-th part of a difference, rounding a negative difference by the last bit shifted out.
std::int32_t DeltaStep(std::int32_t difference, int k) {
    std::int32_t step = difference >> k;
    if (difference < 0) step += (difference >> (k - 1)) & 1;
    return step;
}

// Each output frame averages 2^k input frames.
void Halve(std::uint8_t* out, const std::uint8_t* wide, std::uint64_t frames, int k) {
    const std::uint64_t group = std::uint64_t{1} << k;
    for (std::uint64_t j = 0; j < frames; ++j) {
        std::int64_t left = 0, right = 0;
        for (std::uint64_t t = 0; t < group; ++t) {
            const StereoFrame frame = LoadWide(wide, j * group + t);
            left += frame.left;
            right += frame.right;
        }
        StoreWide(out, j, {static_cast<std::int32_t>(left >> k), static_cast<std::int32_t>(right >> k)});
    }
}

// Each input frame gives 2^k output frames stepping toward the next one.
void Double(std::uint8_t* out, const std::uint8_t* wide, std::uint64_t frames, int k) {
    const std::uint64_t group = std::uint64_t{1} << k;
    const std::uint64_t whole = frames / group;
    const std::uint64_t rest = frames % group;
    StereoFrame delta = {0, 0};
    std::uint64_t o = 0;
    for (std::uint64_t g = 0; g < whole; ++g) {
        StereoFrame frame = LoadWide(wide, g);
        // The last group of an exact multiple keeps the step of the one before it: no step is
        // formed toward a frame after the data.
        if (rest != 0 || g + 1 < whole) {
            const StereoFrame next = LoadWide(wide, g + 1);
            delta = {DeltaStep(next.left - frame.left, k), DeltaStep(next.right - frame.right, k)};
        }
        StoreWide(out, o++, frame);
        for (std::uint64_t t = 1; t < group; ++t) {
            frame = {Saturate16(frame.left + delta.left), Saturate16(frame.right + delta.right)};
            StoreWide(out, o++, frame);
        }
    }
    const StereoFrame reached = LoadWide(wide, whole);
    for (std::uint64_t t = 0; t < rest; ++t) StoreWide(out, o++, reached);
}

// Linear interpolation with a 16.16 position and a 12-bit fraction.
void Interpolate(std::uint8_t* out, const std::uint8_t* wide, std::uint64_t inputFrames,
                 std::uint64_t frames) {
    const std::uint64_t step = (inputFrames << 16) / frames;
    std::uint64_t position = 0;
    for (std::uint64_t j = 0; j < frames; ++j, position += step) {
        const std::uint64_t i = position >> 16;
        const std::int32_t fraction = static_cast<std::int32_t>(position & 0xFFFF) >> 4;
        StereoFrame frame = LoadWide(wide, i);
        if (fraction != 0) {
            const StereoFrame next = LoadWide(wide, i + 1);
            frame.left += ((next.left - frame.left) * fraction) >> 12;
            frame.right += ((next.right - frame.right) * fraction) >> 12;
        }
        StoreWide(out, j, frame);
    }
}

// k when one rate times 2^k is the other, else -1.
int PowerOfTwoRatio(std::uint64_t a, std::uint64_t b) {
    std::uint64_t low = std::min(a, b);
    const std::uint64_t high = std::max(a, b);
    int k = 0;
    while (low < high) {
        low <<= 1;
        ++k;
    }
    return low == high ? k : -1;
}

void Narrow(std::uint8_t* out, const WaveFormat& output, const std::uint8_t* wide, std::uint64_t frames) {
    if (output.channels == 2 && output.bitsPerSample == 16) {
        std::memcpy(out, wide, frames * 4);
        return;
    }
    for (std::uint64_t i = 0; i < frames; ++i) {
        const StereoFrame frame = LoadWide(wide, i);
        if (output.channels == 1 && output.bitsPerSample == 8) {
            out[i] = static_cast<std::uint8_t>(((frame.left + frame.right) >> 9) + 128);
        } else if (output.channels == 1) {
            StoreSample16(out + 2 * i, (frame.left + frame.right) >> 1);
        } else {
            out[2 * i] = static_cast<std::uint8_t>((frame.left >> 8) + 128);
            out[2 * i + 1] = static_cast<std::uint8_t>((frame.right >> 8) + 128);
        }
    }
}

}  // namespace

std::int32_t ConvertSamples(const WaveFormat& output, void* outputData, const WaveFormat& input,
                            const void* inputData, std::uint32_t frames) {
    if (frames == 0) return 0;
    if (!IsMixableFormat(output) || !IsMixableFormat(input)) return kMixBadFormat;
    auto* out = static_cast<std::uint8_t*>(outputData);
    const auto* in = static_cast<const std::uint8_t*>(inputData);
    const std::uint64_t outputRate = output.samplesPerSec;
    const std::uint64_t inputRate = input.samplesPerSec;
    if (input.channels == output.channels && input.bitsPerSample == output.bitsPerSample &&
        inputRate == outputRate) {
        std::memcpy(out, in, std::uint64_t{frames} * MixableFrameBytes(output));
        return 0;
    }
    const std::uint64_t inputFrames = (std::uint64_t{frames} * inputRate + outputRate - 1) / outputRate;
    SoundMemory wide = AllocateSoundMemory((inputFrames + 1) * 4);
    if (!wide) return static_cast<std::int32_t>(kErrorCodeGeneral);
    Widen(wide.get(), input, in, inputFrames);
    SoundMemory resampled;
    const std::uint8_t* work = wide.get();
    if (inputRate != outputRate) {
        resampled = AllocateSoundMemory(std::uint64_t{frames} * 4);
        if (!resampled) return static_cast<std::int32_t>(kErrorCodeGeneral);
        const int k = PowerOfTwoRatio(inputRate, outputRate);
        if (k > 0 && outputRate < inputRate) {
            Halve(resampled.get(), wide.get(), frames, k);
        } else if (k > 0) {
            Double(resampled.get(), wide.get(), frames, k);
        } else {
            Interpolate(resampled.get(), wide.get(), inputFrames, frames);
        }
        work = resampled.get();
    }
    Narrow(out, output, work, frames);
    return 0;
}
