/*
 * Checks ConvertSamples, which changes rate, channel count and sample width in one call, in two
 * ways. A table of small cases states samples as plain integers: Pack turns them into the bytes of
 * the input format, the conversion runs, and Unpack turns the result back for comparison. A
 * randomized run needs no expected values: the same input goes through ConvertSamplesAs twice,
 * with the block form off and on, and the bytes must agree. Both tests fill the output with 0xEE
 * first, so that a write beyond the requested frames shows.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "sound/mix/conversion_forms.h"
#include "sound/mix/mixing_routines.h"

namespace {

// Samples as stored in a format: bytes for 8 bits, 16-bit words otherwise.
std::vector<std::uint8_t> Pack(const WaveFormat& format, const std::vector<std::int32_t>& samples) {
    std::vector<std::uint8_t> bytes;
    for (std::int32_t s : samples) {
        if (format.bitsPerSample == 8) {
            bytes.push_back(static_cast<std::uint8_t>(s));
        } else {
            // Low byte first. The masks also serve negative samples: -2 becomes 0xFE 0xFF.
            bytes.push_back(static_cast<std::uint8_t>(s & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
        }
    }
    return bytes;
}

// The inverse of Pack. 8-bit samples stay unsigned with silence at 128, so expected values for
// 8-bit outputs are written in 0..255.
std::vector<std::int32_t> Unpack(const WaveFormat& format, const std::vector<std::uint8_t>& bytes) {
    std::vector<std::int32_t> samples;
    if (format.bitsPerSample == 8) {
        for (std::uint8_t b : bytes) samples.push_back(b);
    } else {
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            // The cast restores the sign: 0xFE 0xFF joins to 0xFFFE, which is -2.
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
        // Widening takes 128 from an 8-bit sample and multiplies by 256, so 138 gives 2560.
        // Narrowing shifts down by 8 and adds 128. Stereo to mono averages first, rounding down:
        // 1000 and 3000 give 2000, 2000 >> 8 is 7, hence 135; -2000 >> 8 is -8, hence 120.
        std::vector<std::int32_t> expected;
    };
    const WaveFormat mono8At22 = MakePcmFormat(22050, 1, 8);
    const WaveFormat stereo16At44 = MakePcmFormat(44100, 2, 16);
    const WaveFormat mono16At44 = MakePcmFormat(44100, 1, 16);
    // Raising the rate by a power of two adds one step within a group: from 0 to -6 over four
    // frames it is -6 >> 2 = -2 plus the last bit shifted out, so -1. The last group has no next
    // frame and keeps the step before it. Interpolation steps by input frames over output frames,
    // not by the ratio of the rates: 4 * 4096 / 3 = 5461, so output frame 1 lies at 1 + 1365/4096
    // and gives 4096 + 1365 = 5461.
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
        // Three spare bytes, fewer than one 16-bit stereo frame, catch even a partial overrun.
        std::vector<std::uint8_t> out(std::size_t{c.frames} * MixableFrameBytes(c.output) + 3, 0xEE);
        ASSERT_EQ(ConvertSamples(c.output, out.data(), c.input, in.data(), c.frames), 0) << c.what;
        const std::size_t used = std::size_t{c.frames} * MixableFrameBytes(c.output);
        for (std::size_t i = used; i < out.size(); ++i)
            EXPECT_EQ(out[i], 0xEE) << c.what << ": wrote past the end";
        // The spare bytes go before Unpack, which would turn them into extra samples.
        out.resize(used);
        EXPECT_EQ(Unpack(c.output, out), c.expected) << c.what;
    }
}

TEST(ConvertSamples, NoFramesWritesNothing) {
    const WaveFormat format = MakePcmFormat(44100, 2, 16);
    std::uint8_t out[4] = {9, 9, 9, 9};
    // A null input is acceptable here because zero frames leave nothing to read.
    EXPECT_EQ(ConvertSamples(format, out, MakePcmFormat(8000, 1, 8), nullptr, 0), 0);
    EXPECT_EQ(out[0], 9);
}

// The block form against the frame-by-frame reference over every pair of formats, rates that
// double, halve and interpolate (and ratios only the reference serves), counts that end inside a
// block or a doubling group, odd addresses, and data that swings from one limit to the other so
// that the kept step of a last group saturates. The input holds exactly the frames the output
// needs, so a read past them shows under the address sanitizer.
TEST(ConvertSamples, BlockFormGivesTheReferenceBytes) {
    // The fixed seed repeats the same rounds on each run, so the round number in a failure message
    // is enough to find the case again.
    std::mt19937 random(27);
    const std::uint32_t rates[] = {5512,  8000,  11025,  22050,  32000, 44100,
                                   48000, 88200, 176400, 705600, 1000};
    // The rate of 1 is a placeholder; the loop takes only channels and bits from these and sets a
    // real rate.
    const WaveFormat shapes[] = {MakePcmFormat(1, 1, 8), MakePcmFormat(1, 2, 8), MakePcmFormat(1, 1, 16),
                                 MakePcmFormat(1, 2, 16)};
    for (int round = 0; round < 3000; ++round) {
        WaveFormat input = shapes[random() % 4];
        WaveFormat output = shapes[random() % 4];
        input = MakePcmFormat(rates[random() % std::size(rates)], input.channels, input.bitsPerSample);
        // Indexes 2 to 8 limit the output to 11025..176400 Hz; the other four rates occur only as
        // input rates.
        output = MakePcmFormat(rates[random() % 7 + 2], output.channels, output.bitsPerSample);
        // At least one frame, mostly 40 or fewer, so that the ends of blocks and groups are hit
        // often.
        const std::uint32_t frames = round % 5 == 0 ? random() % 2000 + 1 : random() % 40 + 1;
        const std::uint32_t inputFrames = ConvertSampleCount(output, input, frames, kOutputToInputFrames);
        const std::size_t offset = random() % 2;
        std::vector<std::uint8_t> in(offset + std::size_t{inputFrames} * input.blockAlign);
        const bool swinging = round % 3 == 0;
        for (std::size_t i = offset; i < in.size(); ++i) {
            // Whole frames alternate between the two bytes. At offset 0 a 16-bit sample is then
            // 0x8080 = -32640 or 0x7F7F = 32639.
            in[i] = swinging ? static_cast<std::uint8_t>((i / input.blockAlign) % 2 ? 0x7F : 0x80)
                             : static_cast<std::uint8_t>(random());
        }
        const std::size_t outBytes = std::size_t{frames} * output.blockAlign;
        std::vector<std::uint8_t> reference(outBytes + 1, 0xEE), blocks(outBytes + 1, 0xEE);
        ASSERT_EQ(ConvertSamplesAs(output, reference.data(), input, in.data() + offset, frames, false), 0);
        ASSERT_EQ(ConvertSamplesAs(output, blocks.data() + offset, input, in.data() + offset, frames, true),
                  0);
        // Drops the leading byte so that both results start at index 0, then pads back to equal
        // length. At offset 0 nothing is dropped and the last 0xEE still shows an overrun.
        blocks.erase(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(offset));
        blocks.resize(reference.size(), 0xEE);
        ASSERT_EQ(reference, blocks) << "round " << round << ": " << input.samplesPerSec << " Hz "
                                     << input.channels << "x" << input.bitsPerSample << " to "
                                     << output.samplesPerSec << " Hz " << output.channels << "x"
                                     << output.bitsPerSample << ", " << frames << " frames";
    }
}
