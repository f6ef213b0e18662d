// The block form of PCM conversion: a block of input frames is widened to 16-bit stereo in one
// pass, its rate is changed by a row routine, and the result is narrowed to the output format in
// one pass (or written in place when the output is 16-bit stereo). A read past the last input frame
// is widened as the last frame again, as the reference reads it.
#include <cassert>
#include <cstring>

#include "sound/mix/conversion_forms.h"
#include "sound/mix/stereo_frames.h"

namespace {

// Output frames per block: a multiple of every doubling group.
constexpr std::uint32_t kBlockFrames = 256;
// Input frames that one block may read: those of its output frames and the one after the last.
constexpr std::uint32_t kWideFrames = kBlockFrames * kBlockInputPerOutput + 3;
constexpr std::uint32_t kWideFrameBytes = 4;

using WidenRow = void (*)(const std::uint8_t* in, std::uint64_t first, std::uint32_t count,
                          std::uint64_t last, std::int16_t* wide);
using NarrowRow = void (*)(const std::int16_t* wide, std::uint32_t count, std::uint8_t* out);

// Input frames first … first + count - 1 as 16-bit stereo; those past `last` repeat it.
template <int Channels, int Bits>
void Widen(const std::uint8_t* in, std::uint64_t first, std::uint32_t count, std::uint64_t last,
           std::int16_t* wide) {
    assert(first <= last);
    const FrameReader<Channels, Bits> reader(in, last + 1);
    const std::uint64_t inside = std::min<std::uint64_t>(count, last - first + 1);
    if constexpr (Channels == 2 && Bits == 16) {
        std::memcpy(wide, in + first * kWideFrameBytes, inside * kWideFrameBytes);
    } else {
        for (std::uint64_t f = 0; f < inside; ++f) {
            const StereoFrame frame = reader.Unchecked(first + f);
            wide[2 * f] = static_cast<std::int16_t>(frame.left);
            wide[2 * f + 1] = static_cast<std::int16_t>(frame.right);
        }
    }
    for (std::uint64_t f = inside; f < count; ++f) {
        wide[2 * f] = wide[2 * inside - 2];
        wide[2 * f + 1] = wide[2 * inside - 1];
    }
}

template <int Channels, int Bits>
void Narrow(const std::int16_t* wide, std::uint32_t count, std::uint8_t* out) {
    const FrameWriter<Channels, Bits> writer(out);
    for (std::uint32_t f = 0; f < count; ++f) writer.Put(f, {wide[2 * f], wide[2 * f + 1]});
}

template <int Bits>
WidenRow WidenFor(int channels) {
    return channels == 2 ? &Widen<2, Bits> : &Widen<1, Bits>;
}

// Null for 16-bit stereo, which the rows write in place.
NarrowRow NarrowFor(const WaveFormat& format) {
    if (format.bitsPerSample == 8) return format.channels == 2 ? &Narrow<2, 8> : &Narrow<1, 8>;
    return format.channels == 2 ? nullptr : &Narrow<1, 16>;
}

class BlockConverter {
public:
    BlockConverter(const WaveFormat& output, std::uint8_t* out, const WaveFormat& input,
                   const std::uint8_t* in, const RateChange& change)
        : widen_(input.bitsPerSample == 8 ? WidenFor<8>(input.channels) : WidenFor<16>(input.channels)),
          narrow_(NarrowFor(output)),
          out_(out),
          outFrameBytes_(MixableFrameBytes(output)),
          in_(in),
          last_(change.inputFrames - 1),
          inPlace_(input.channels == 2 && input.bitsPerSample == 16 &&
                   (reinterpret_cast<std::uintptr_t>(in) & 1) == 0) {}

    // Input frames as 16-bit stereo: read in place when they are so already, else widened into
    // the block's working frames.
    const std::int16_t* Read(std::uint64_t first, std::uint32_t count) {
        assert(count <= kWideFrames);
        if (inPlace_ && first + count - 1 <= last_)
            return reinterpret_cast<const std::int16_t*>(in_ + first * kWideFrameBytes);
        widen_(in_, first, count, last_, wide_);
        return wide_;
    }
    // Where 16-bit stereo output frames from `first` on are written.
    std::uint8_t* Target(std::uint64_t first) {
        return narrow_ != nullptr ? reinterpret_cast<std::uint8_t*>(result_) : out_ + first * kWideFrameBytes;
    }
    // The frames written at Target(first) are final.
    void Finish(std::uint64_t first, std::uint32_t count) {
        if (narrow_ != nullptr) narrow_(result_, count, out_ + first * outFrameBytes_);
    }
    // 16-bit stereo frames put out as they are.
    void Emit(std::uint64_t first, const std::int16_t* frames, std::uint32_t count) {
        std::memcpy(Target(first), frames, std::size_t{count} * kWideFrameBytes);
        Finish(first, count);
    }

    void Copy(std::uint64_t frames);
    void Halve(std::uint64_t frames, int k);
    void Double(std::uint64_t frames, int k);
    void Interpolate(std::uint64_t inputFrames, std::uint64_t frames);

private:
    WidenRow widen_;
    NarrowRow narrow_;
    std::uint8_t* out_;
    std::uint32_t outFrameBytes_;
    const std::uint8_t* in_;
    std::uint64_t last_;
    bool inPlace_;
    std::int16_t wide_[2 * kWideFrames];
    std::int16_t result_[2 * kBlockFrames];
};

std::uint32_t BlockCount(std::uint64_t done, std::uint64_t frames) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(kBlockFrames, frames - done));
}

void BlockConverter::Copy(std::uint64_t frames) {
    for (std::uint64_t j = 0; j < frames; j += kBlockFrames) {
        const std::uint32_t n = BlockCount(j, frames);
        Emit(j, Read(j, n), n);
    }
}

// Each output frame averages 2^K input frames; a fixed group lets the sums unroll.
template <int K>
void HalveRow(std::uint8_t* target, const std::int16_t* wide, std::uint32_t frames) {
    constexpr std::uint32_t kGroup = 1u << K;
    for (std::uint32_t f = 0; f < frames; ++f, wide += 2 * kGroup) {
        std::int32_t left = 0, right = 0;
        for (std::uint32_t t = 0; t < kGroup; ++t) {
            left += wide[2 * t];
            right += wide[2 * t + 1];
        }
        StoreSample16(target + kWideFrameBytes * f, left >> K);
        StoreSample16(target + kWideFrameBytes * f + 2, right >> K);
    }
}

void BlockConverter::Halve(std::uint64_t frames, int k) {
    static_assert(kBlockMaxHalvings == 3);
    using Row = void (*)(std::uint8_t*, const std::int16_t*, std::uint32_t);
    const Row rows[] = {&HalveRow<1>, &HalveRow<2>, &HalveRow<3>};
    const Row row = rows[k - 1];
    const std::uint32_t group = 1u << k;
    for (std::uint64_t j = 0; j < frames; j += kBlockFrames) {
        const std::uint32_t n = BlockCount(j, frames);
        row(Target(j), Read(j * group, n * group), n);
        Finish(j, n);
    }
}

void BlockConverter::Double(std::uint64_t frames, int k) {
    const std::uint32_t group = 1u << k;
    const std::uint64_t whole = frames / group;
    const std::uint64_t rest = frames % group;
    // Every group steps toward the next input frame, except the last group of an exact multiple,
    // which keeps the step of the group before it.
    const std::uint64_t stepping = rest != 0 || whole == 0 ? whole : whole - 1;
    const std::uint32_t groupsPerBlock = kBlockFrames / group;
    for (std::uint64_t g = 0; g < stepping; g += groupsPerBlock) {
        const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(groupsPerBlock, stepping - g));
        DoubleRowSse2(Target(g * group), Read(g, n + 1), n, k);
        Finish(g * group, n * group);
    }
    std::int16_t tail[2 * (1u << kBlockMaxDoublings)];
    std::uint32_t count;
    if (rest == 0) {
        const std::int16_t* wide = Read(whole >= 2 ? whole - 2 : whole - 1, 2);
        const std::int16_t* frame = whole >= 2 ? wide + 2 : wide;
        StereoFrame delta = {0, 0};
        if (whole >= 2) delta = {DeltaStep(frame[0] - wide[0], k), DeltaStep(frame[1] - wide[1], k)};
        StereoFrame value = {frame[0], frame[1]};
        for (std::uint32_t t = 0; t < group; ++t) {
            tail[2 * t] = static_cast<std::int16_t>(value.left);
            tail[2 * t + 1] = static_cast<std::int16_t>(value.right);
            value = {Saturate16(value.left + delta.left), Saturate16(value.right + delta.right)};
        }
        count = group;
    } else {
        const std::int16_t* reached = Read(whole, 1);
        for (std::uint32_t t = 0; t < rest; ++t) {
            tail[2 * t] = reached[0];
            tail[2 * t + 1] = reached[1];
        }
        count = static_cast<std::uint32_t>(rest);
    }
    Emit(stepping * group, tail, count);
}

void BlockConverter::Interpolate(std::uint64_t inputFrames, std::uint64_t frames) {
    const std::uint64_t step = (inputFrames << 16) / frames;
    for (std::uint64_t j = 0; j < frames; j += kBlockFrames) {
        const std::uint32_t n = BlockCount(j, frames);
        const std::uint64_t first = (j * step) >> 16;
        const std::uint64_t end = (((j + n - 1) * step) >> 16) + 1;
        InterpolateRowSse2(Target(j), Read(first, static_cast<std::uint32_t>(end - first + 1)), n, j * step,
                           step, first);
        Finish(j, n);
    }
}

}  // namespace

bool ConvertSamplesInBlocks(const WaveFormat& output, std::uint8_t* out, const WaveFormat& input,
                            const std::uint8_t* in, const RateChange& change) {
    const int k = change.powerOfTwo;
    const bool lower = change.outputRate < change.inputRate;
    if (k > 0 && lower && k > kBlockMaxHalvings) return false;
    if (k > 0 && !lower && k > kBlockMaxDoublings) return false;
    if (k < 0 && change.inputFrames > kBlockInputPerOutput * change.frames) return false;
    BlockConverter converter(output, out, input, in, change);
    if (k == 0) {
        converter.Copy(change.frames);
    } else if (k > 0 && lower) {
        converter.Halve(change.frames, k);
    } else if (k > 0) {
        converter.Double(change.frames, k);
    } else {
        converter.Interpolate(change.inputFrames, change.frames);
    }
    return true;
}
