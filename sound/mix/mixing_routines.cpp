/*
 * Turns rates and volumes into the integers that mixing works with, and builds mixing, silence and
 * volume changes on them. MixSamples takes the form current at the call and hands over to
 * MixSamplesAs. RemixSamples goes through MixSamples too: it adds the frames once more with the
 * volume difference when rounding leaves that difference unchanged, and otherwise mixes twice,
 * first with the old volume negated.
 */
#include "sound/mix/mixing_routines.h"

#include <bit>
#include <cstring>

#include "sound/mix/mix_forms.h"

std::uint32_t ConvertSampleCount(const WaveFormat& output, const WaveFormat& input, std::uint32_t count,
                                 std::int32_t direction) {
    const std::uint64_t outputRate = output.samplesPerSec;
    const std::uint64_t inputRate = input.samplesPerSec;
    if (count == 0 || outputRate == 0 || inputRate == 0) return 0;
    std::uint64_t frames;
    if (direction == kOutputToInputFrames) {
        // Rounding up covers a partly used input frame: 101 output frames at 44100 from 22050 need
        // 50.5, so 51.
        frames = (std::uint64_t{count} * inputRate + outputRate - 1) / outputRate;
    } else {
        // Any direction other than kOutputToInputFrames is handled here.
        frames = std::uint64_t{count} * outputRate / inputRate;
    }
    if (frames == 0) return 1;
    return frames > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(frames);
}

std::int32_t MixVolumeFixed(float volume) {
    std::uint32_t bits = std::bit_cast<std::uint32_t>(volume);
    const bool negative = (bits & 0x80000000u) != 0;
    bits &= 0x7FFFFFFFu;
    // Zero of either sign is silence, and so is a value that is not a number.
    if (bits == 0 || bits > 0x7F800000u) return 0;
    // Four significant digits: the leading one and three more, rounded at the fourth's half.
    bits = (bits + 0x80000u) & 0xFFF00000u;
    // A carry from the rounding moves on into the exponent, so 0.97 becomes 1.0, while 0.7 becomes
    // 0.6875 and then 0xB000.
    const float scaled = std::bit_cast<float>(bits) * 65536.0f;
    std::int32_t fixed;
    // Infinity passes the test for numbers above and is held at one here, as 2.0 is.
    if (scaled >= 65536.0f) {
        fixed = 0x10000;
    } else if (scaled < 1.0f) {
        fixed = 0;
    } else {
        fixed = static_cast<std::int32_t>(scaled);
    }
    return negative ? -fixed : fixed;
}

std::int32_t MixSamples(const WaveFormat& format, void* mix, const void* frames, const float* volume,
                        std::uint32_t count) {
    return MixSamplesAs(format, mix, frames, volume, count, CurrentMixForm(), true);
}

std::int32_t FillSilence(const WaveFormat& format, void* buffer, std::uint32_t count) {
    if (!IsMixableFormat(format)) return kMixBadFormat;
    const std::size_t samples = std::size_t{count} * format.channels;
    if (format.bitsPerSample == 8) {
        std::memset(buffer, 0x80, samples);
    } else {
        std::memset(buffer, 0, samples * 2);
    }
    return 0;
}

namespace {

// A float cut to four significant binary digits, rounded at the fourth's half.
std::uint32_t RoundedVolumeBits(float volume) {
    return (std::bit_cast<std::uint32_t>(volume) + 0x80000u) & 0xFFF00000u;
}

}  // namespace

std::int32_t RemixSamples(const WaveFormat& format, void* mix, const void* frames, const float* newVolume,
                          const float* oldVolume, std::uint32_t count) {
    if (!IsMixableFormat(format)) return kMixBadFormat;
    const int sides = format.channels;
    bool same = true;
    bool exact = true;
    float difference[2] = {0.0f, 0.0f};
    for (int side = 0; side < sides; ++side) {
        const std::uint32_t newBits = RoundedVolumeBits(newVolume[side]);
        const std::uint32_t oldBits = RoundedVolumeBits(oldVolume[side]);
        if (newBits != oldBits) same = false;
        difference[side] = std::bit_cast<float>(newBits) - std::bit_cast<float>(oldBits);
        // MixVolumeFixed would round a fifth digit away. 1.0 - 0.0625 = 0.9375 fits in four
        // digits; 1.0 - 0.03125 = 0.96875 does not and would act as 1.0.
        if ((std::bit_cast<std::uint32_t>(difference[side]) & 0xFFFFFu) != 0) exact = false;
    }
    if (same) return 0;
    // A stereo side whose volume did not change has a difference of zero here and adds nothing.
    if (exact) return MixSamples(format, mix, frames, difference, count);
    // Take the old contribution out, then mix the frames in anew.
    float negated[2];
    for (int side = 0; side < 2; ++side) {
        negated[side] = std::bit_cast<float>(std::bit_cast<std::uint32_t>(oldVolume[side]) ^ 0x80000000u);
    }
    MixSamples(format, mix, frames, negated, count);
    return MixSamples(format, mix, frames, newVolume, count);
}
