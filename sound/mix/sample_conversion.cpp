// Conversion of PCM frames to another format and rate. Everything that is not a plain copy works
// in 16-bit stereo: each input frame is widened as it is read (a read one past the last frame
// gives the last frame again, so that stepping toward the next frame never reads past the data),
// the rate is changed, and each result is narrowed as it is written.
#include <algorithm>
#include <cstring>

#include "sound/mix/mixing_routines.h"
#include "sound/mix/sample_access.h"

namespace {

struct StereoFrame {
    std::int32_t left, right;
};

// Reads input frames of one format as 16-bit stereo.
template <int Channels, int Bits>
class FrameReader {
public:
    FrameReader(const std::uint8_t* data, std::uint64_t frames) : data_(data), last_(frames - 1) {}
    StereoFrame operator[](std::uint64_t index) const { return Unchecked(std::min(index, last_)); }
    // A frame known to lie in the data.
    StereoFrame Unchecked(std::uint64_t index) const {
        const std::uint8_t* at = data_ + index * Channels * (Bits / 8);
        StereoFrame frame;
        if constexpr (Bits == 8) {
            frame.left = (at[0] - 128) << 8;
            frame.right = (at[Channels - 1] - 128) << 8;
        } else {
            frame.left = LoadSample16(at);
            frame.right = LoadSample16(at + 2 * (Channels - 1));
        }
        return frame;
    }

private:
    const std::uint8_t* data_;
    std::uint64_t last_;
};

// Writes 16-bit stereo frames in the output format.
template <int Channels, int Bits>
class FrameWriter {
public:
    explicit FrameWriter(std::uint8_t* out) : out_(out) {}
    void Put(std::uint64_t index, StereoFrame frame) const {
        std::uint8_t* at = out_ + index * Channels * (Bits / 8);
        if constexpr (Channels == 2 && Bits == 16) {
            StoreSample16(at, frame.left);
            StoreSample16(at + 2, frame.right);
        } else if constexpr (Channels == 1 && Bits == 8) {
            at[0] = static_cast<std::uint8_t>(((frame.left + frame.right) >> 9) + 128);
        } else if constexpr (Channels == 1) {
            StoreSample16(at, (frame.left + frame.right) >> 1);
        } else {
            at[0] = static_cast<std::uint8_t>((frame.left >> 8) + 128);
            at[1] = static_cast<std::uint8_t>((frame.right >> 8) + 128);
        }
    }

private:
    std::uint8_t* out_;
};

// The k-th part of a difference, rounding a negative difference by the last bit shifted out.
std::int32_t DeltaStep(std::int32_t difference, int k) {
    std::int32_t step = difference >> k;
    if (difference < 0) step += (difference >> (k - 1)) & 1;
    return step;
}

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

struct Conversion {
    std::uint64_t inputRate, outputRate, inputFrames, frames;
};

template <typename Reader, typename Writer>
void Resample(const Writer& out, const Reader& in, const Conversion& c) {
    if (c.inputRate == c.outputRate) {
        Copy(out, in, c.frames);
        return;
    }
    const int k = PowerOfTwoRatio(c.inputRate, c.outputRate);
    if (k > 0 && c.outputRate < c.inputRate) {
        Halve(out, in, c.frames, k);
    } else if (k > 0) {
        Double(out, in, c.frames, k);
    } else {
        Interpolate(out, in, c.inputFrames, c.frames);
    }
}

template <typename Reader>
void ResampleInto(const WaveFormat& output, std::uint8_t* out, const Reader& in, const Conversion& c) {
    if (output.bitsPerSample == 8) {
        output.channels == 2 ? Resample(FrameWriter<2, 8>(out), in, c)
                             : Resample(FrameWriter<1, 8>(out), in, c);
    } else {
        output.channels == 2 ? Resample(FrameWriter<2, 16>(out), in, c)
                             : Resample(FrameWriter<1, 16>(out), in, c);
    }
}

}  // namespace

std::int32_t ConvertSamples(const WaveFormat& output, void* outputData, const WaveFormat& input,
                            const void* inputData, std::uint32_t frames) {
    if (frames == 0) return 0;
    if (!IsMixableFormat(output) || !IsMixableFormat(input)) return kMixBadFormat;
    auto* out = static_cast<std::uint8_t*>(outputData);
    const auto* in = static_cast<const std::uint8_t*>(inputData);
    Conversion c;
    c.inputRate = input.samplesPerSec;
    c.outputRate = output.samplesPerSec;
    c.frames = frames;
    if (input.channels == output.channels && input.bitsPerSample == output.bitsPerSample &&
        c.inputRate == c.outputRate) {
        std::memcpy(out, in, c.frames * MixableFrameBytes(output));
        return 0;
    }
    c.inputFrames = (c.frames * c.inputRate + c.outputRate - 1) / c.outputRate;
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
