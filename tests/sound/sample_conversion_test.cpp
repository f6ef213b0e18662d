#include <gtest/gtest.h>

#include <vector>

#include "sound/mix/mixing_routines.h"

namespace {

// Samples as stored in a format: bytes for 8 bits, 16-bit words otherwise.
std::vector<std::uint8_t> Pack(const WaveFormat& format, const std::vector<std::int32_t>& samples) {
    std::vector<std::uint8_t> bytes;
    for (std::int32_t s : samples) {
        if (format.bitsPerSample == 8) {
            bytes.push_back(static_cast<std::uint8_t>(s));
        } else {
            bytes.push_back(static_cast<std::uint8_t>(s & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
        }
    }
    return bytes;
}

std::vector<std::int32_t> Unpack(const WaveFormat& format, const std::vector<std::uint8_t>& bytes) {
    std::vector<std::int32_t> samples;
    if (format.bitsPerSample == 8) {
        for (std::uint8_t b : bytes) samples.push_back(b);
    } else {
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            samples.push_back(static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8)));
        }
    }
    return samples;
}

}  // namespace

TEST(ConvertSamples, ChangesRateAndFormat) {
    struct Case {
        const char* what;
        WaveFormat input;
        std::vector<std::int32_t> in;  // exactly the input frames that the output needs
        WaveFormat output;
        std::uint32_t frames;
        std::vector<std::int32_t> expected;
    };
    const WaveFormat mono8At22 = MakePcmFormat(22050, 1, 8);
    const WaveFormat stereo16At44 = MakePcmFormat(44100, 2, 16);
    const WaveFormat mono16At44 = MakePcmFormat(44100, 1, 16);
    const Case cases[] = {
        {"same format is copied", stereo16At44, {1, -2, 3, -4}, stereo16At44, 2, {1, -2, 3, -4}},
        {"doubling steps half-way to the next sample",
         mono8At22,
         {138, 148, 158},
         stereo16At44,
         6,
         {2560, 2560, 3840, 3840, 5120, 5120, 6400, 6400, 7680, 7680, 8960, 8960}},
        {"an odd count repeats the frame reached",
         mono8At22,
         {138, 148, 158},
         stereo16At44,
         5,
         {2560, 2560, 3840, 3840, 5120, 5120, 6400, 6400, 7680, 7680}},
        {"a negative step rounds by the last bit out",
         MakePcmFormat(11025, 1, 16),
         {0, -6},
         mono16At44,
         8,
         {0, -1, -2, -3, -6, -7, -8, -9}},
        {"a small negative step rounds to zero",
         MakePcmFormat(11025, 1, 16),
         {0, -2},
         mono16At44,
         8,
         {0, 0, 0, 0, -2, -2, -2, -2}},
        {"a positive step shifts down",
         MakePcmFormat(11025, 1, 16),
         {0, 6},
         mono16At44,
         8,
         {0, 1, 2, 3, 6, 7, 8, 9}},
        {"halving averages pairs",
         stereo16At44,
         {100, -100, 201, -201, -5, 7, -6, 8},
         MakePcmFormat(22050, 2, 16),
         2,
         {150, -151, -6, 7}},
        {"48000 to 44100 interpolates with 12 bits",
         MakePcmFormat(48000, 1, 16),
         {0, 4096, 8192, -4096},
         mono16At44,
         3,
         {0, 5461, 2}},
        {"interpolation past the end meets the repeated frame",
         MakePcmFormat(32000, 1, 16),
         {0, 4000},
         MakePcmFormat(48000, 1, 16),
         3,
         {0, 2666, 4000}},
        {"stereo to 8-bit mono",
         stereo16At44,
         {1000, 3000, -1000, -3000},
         MakePcmFormat(44100, 1, 8),
         2,
         {135, 120}},
        {"stereo to 16-bit mono", stereo16At44, {1000, 3000, -1001, -3000}, mono16At44, 2, {2000, -2001}},
        {"stereo to 8-bit stereo", stereo16At44, {1000, 3000}, MakePcmFormat(44100, 2, 8), 1, {131, 139}},
        {"8-bit mono widened and copied",
         MakePcmFormat(44100, 1, 8),
         {0, 255},
         stereo16At44,
         2,
         {-32768, -32768, 32512, 32512}},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> in = Pack(c.input, c.in);
        std::vector<std::uint8_t> out(std::size_t{c.frames} * MixableFrameBytes(c.output) + 3, 0xEE);
        ASSERT_EQ(ConvertSamples(c.output, out.data(), c.input, in.data(), c.frames), 0) << c.what;
        const std::size_t used = std::size_t{c.frames} * MixableFrameBytes(c.output);
        for (std::size_t i = used; i < out.size(); ++i)
            EXPECT_EQ(out[i], 0xEE) << c.what << ": wrote past the end";
        out.resize(used);
        EXPECT_EQ(Unpack(c.output, out), c.expected) << c.what;
    }
}

TEST(ConvertSamples, NoFramesWritesNothing) {
    const WaveFormat format = MakePcmFormat(44100, 2, 16);
    std::uint8_t out[4] = {9, 9, 9, 9};
    EXPECT_EQ(ConvertSamples(format, out, MakePcmFormat(8000, 1, 8), nullptr, 0), 0);
    EXPECT_EQ(out[0], 9);
}
