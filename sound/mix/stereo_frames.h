// Frames of the formats that conversion reads and writes, seen as 16-bit stereo: an 8-bit sample x
// is (x - 128) << 8, a mono sample serves both sides; narrowing averages the sides for mono and
// keeps the high byte for 8 bits.
#pragma once
#include <algorithm>
#include <cstdint>

#include "sound/mix/sample_access.h"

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
