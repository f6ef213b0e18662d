// Conversion of PCM frames to another format and rate, and its reference form. Everything that is
// not a plain copy works in 16-bit stereo: in the reference each input frame is widened as it is
// read (a read one past the last frame gives the last frame again, so that stepping toward the next
// frame never reads past the data), the rate is changed, and each result is narrowed as it is
// written. The block form gives the same bytes faster where it serves.
#include <algorithm>
#include <cstring>

#include "sound/mix/conversion_forms.h"
#include "sound/mix/mixing_routines.h"
#include "sound/mix/sample_access.h"
#include "sound/mix/stereo_frames.h"

namespace {

template <typename Reader, typename Writer>
void Copy(const Writer& out, const Reader& in, std::uint64_t frames) {
    for (std::uint64_t j = 0; j < frames; ++j) out.Put(j, in[j]);
}

// Each output frame averages 2^k input frames.
template <typename Reader, typename Writer>
void Halve(const Writer& out, const Reader& in, std::uint64_t frames, int k) {
    const std::uint64_t group = std::uint64_t{1} << k;
    for (std::uint64_t j = 0; j < frames; ++j) {
        std::int64_t left = 0, right = 0;
        for (std::uint64_t t = 0; t < group; ++t) {
            const StereoFrame frame = in[j * group + t];
            left += frame.left;
            right += frame.right;
        }
        out.Put(j, {static_cast<std::int32_t>(left >> k), static_cast<std::int32_t>(right >> k)});
    }
}

// Each input frame gives 2^k output frames stepping toward the next one.
template <typename Reader, typename Writer>
void Double(const Writer& out, const Reader& in, std::uint64_t frames, int k) {
    const std::uint64_t group = std::uint64_t{1} << k;
    const std::uint64_t whole = frames / group;
    const std::uint64_t rest = frames % group;
    StereoFrame delta = {0, 0};
    std::uint64_t o = 0;
    for (std::uint64_t g = 0; g < whole; ++g) {
        StereoFrame frame = in[g];
        // The last group of an exact multiple keeps the step of the one before it: no step is
        // formed toward a frame after the data.
        if (rest != 0 || g + 1 < whole) {
            const StereoFrame next = in[g + 1];
            delta = {DeltaStep(next.left - frame.left, k), DeltaStep(next.right - frame.right, k)};
        }
        out.Put(o++, frame);
        for (std::uint64_t t = 1; t < group; ++t) {
            frame = {Saturate16(frame.left + delta.left), Saturate16(frame.right + delta.right)};
            out.Put(o++, frame);
        }
    }
    const StereoFrame reached = in[whole];
    for (std::uint64_t t = 0; t < rest; ++t) out.Put(o++, reached);
}

// Linear interpolation with a 16.16 position and a 12-bit fraction.
template <typename Reader, typename Writer>
void Interpolate(const Writer& out, const Reader& in, std::uint64_t inputFrames, std::uint64_t frames) {
    const std::uint64_t step = (inputFrames << 16) / frames;
    std::uint64_t position = 0;
    for (std::uint64_t j = 0; j < frames; ++j, position += step) {
        const std::uint64_t i = position >> 16;
        const std::int32_t fraction = static_cast<std::int32_t>(position & 0xFFFF) >> 4;
        // Only the last input frame has no next one inside the data.
        const bool inside = i + 1 < inputFrames;
        StereoFrame frame = inside ? in.Unchecked(i) : in[i];
        if (fraction != 0) {
            const StereoFrame next = inside ? in.Unchecked(i + 1) : in[i + 1];
            frame.left += ((next.left - frame.left) * fraction) >> 12;
            frame.right += ((next.right - frame.right) * fraction) >> 12;
        }
        out.Put(j, frame);
    }
}

template <typename Reader, typename Writer>
void Resample(const Writer& out, const Reader& in, const RateChange& c) {
    if (c.inputRate == c.outputRate) {
        Copy(out, in, c.frames);
        return;
    }
    const int k = c.powerOfTwo;
    if (k > 0 && c.outputRate < c.inputRate) {
        Halve(out, in, c.frames, k);
    } else if (k > 0) {
        Double(out, in, c.frames, k);
    } else {
        Interpolate(out, in, c.inputFrames, c.frames);
    }
}

template <typename Reader>
void ResampleInto(const WaveFormat& output, std::uint8_t* out, const Reader& in, const RateChange& c) {
    if (output.bitsPerSample == 8) {
        output.channels == 2 ? Resample(FrameWriter<2, 8>(out), in, c)
                             : Resample(FrameWriter<1, 8>(out), in, c);
    } else {
        output.channels == 2 ? Resample(FrameWriter<2, 16>(out), in, c)
                             : Resample(FrameWriter<1, 16>(out), in, c);
    }
}

RateChange DescribeRateChange(const WaveFormat& output, const WaveFormat& input, std::uint32_t frames) {
    RateChange c;
    c.inputRate = input.samplesPerSec;
    c.outputRate = output.samplesPerSec;
    c.frames = frames;
    c.inputFrames = (c.frames * c.inputRate + c.outputRate - 1) / c.outputRate;
    std::uint64_t low = std::min(c.inputRate, c.outputRate);
    const std::uint64_t high = std::max(c.inputRate, c.outputRate);
    int k = 0;
    while (low < high) {
        low <<= 1;
        ++k;
    }
    c.powerOfTwo = low == high ? k : -1;
    return c;
}

}  // namespace

std::int32_t ConvertSamples(const WaveFormat& output, void* outputData, const WaveFormat& input,
                            const void* inputData, std::uint32_t frames) {
    return ConvertSamplesAs(output, outputData, input, inputData, frames, true);
}

std::int32_t ConvertSamplesAs(const WaveFormat& output, void* outputData, const WaveFormat& input,
                              const void* inputData, std::uint32_t frames, bool blocks) {
    if (frames == 0) return 0;
    if (!IsMixableFormat(output) || !IsMixableFormat(input)) return kMixBadFormat;
    auto* out = static_cast<std::uint8_t*>(outputData);
    const auto* in = static_cast<const std::uint8_t*>(inputData);
    if (input.channels == output.channels && input.bitsPerSample == output.bitsPerSample &&
        input.samplesPerSec == output.samplesPerSec) {
        std::memcpy(out, in, std::size_t{frames} * MixableFrameBytes(output));
        return 0;
    }
    const RateChange c = DescribeRateChange(output, input, frames);
    if (blocks && ConvertSamplesInBlocks(output, out, input, in, c)) return 0;
    if (input.bitsPerSample == 8) {
        if (input.channels == 2) {
            ResampleInto(output, out, FrameReader<2, 8>(in, c.inputFrames), c);
        } else {
            ResampleInto(output, out, FrameReader<1, 8>(in, c.inputFrames), c);
        }
    } else if (input.channels == 2) {
        ResampleInto(output, out, FrameReader<2, 16>(in, c.inputFrames), c);
    } else {
        ResampleInto(output, out, FrameReader<1, 16>(in, c.inputFrames), c);
    }
    return 0;
}
