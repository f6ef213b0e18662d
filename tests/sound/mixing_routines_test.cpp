/*
 * Checks the arithmetic that scales sound samples by a volume and adds them into a mix, against
 * results worked out by hand and against a scalar reference. The volume is first rounded to a
 * coarse fixed-point number, and the mixing and remixing results below follow from that rounding.
 * They also depend on the form used, plain or vector, so tests that expect exact mixed samples set
 * the processor flags first, while the comparisons name the form themselves. Mixing works in
 * place, so each of two compared runs gets its own copy of the mix.
 */
#include "sound/mix/mixing_routines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "sound/mix/mix_forms.h"
#include "tests/support/processor_flags.h"

namespace {

const WaveFormat kStereo16 = MakePcmFormat(44100, 2, 16);
const WaveFormat kMono16 = MakePcmFormat(44100, 1, 16);
const WaveFormat kStereo8 = MakePcmFormat(44100, 2, 8);
const WaveFormat kMono8 = MakePcmFormat(44100, 1, 8);

}  // namespace

// Frames needed from the input round up, so that the output never runs short; frames yielded to
// the output round down, but a non-zero count never becomes 0. At 44100 out and 48000 in, 442
// output frames need 481.09 input frames, hence 482; the same ratio the other way yields 481.
TEST(ConvertSampleCount, RoundsTowardWhatTheOtherSideNeeds) {
    struct Case {
        std::uint32_t outputRate, inputRate, count;
        std::int32_t direction;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {44100, 22050, 1, kOutputToInputFrames, 1},  // half a frame rounds up
        {44100, 22050, 3, kInputToOutputFrames, 6},
        {44100, 22050, 5, kOutputToInputFrames, 3},
        {22050, 44100, 1, kInputToOutputFrames, 1},  // 0.5 rounds down to 0, which becomes 1
        {44100, 48000, 441, kOutputToInputFrames, 480},
        {44100, 48000, 442, kOutputToInputFrames, 482},
        {48000, 44100, 441, kInputToOutputFrames, 480},
        {48000, 44100, 442, kInputToOutputFrames, 481},
        {44100, 44100, 0, kOutputToInputFrames, 0},
        {44100, 0, 100, kOutputToInputFrames, 0},  // no rate: nothing to divide by
        {0, 44100, 100, kInputToOutputFrames, 0},
        {1, 48000, 0xFFFFFFFFu, kOutputToInputFrames, 0xFFFFFFFFu},  // held at 32 bits
        {96000, 8000, 0x20000000u, kInputToOutputFrames, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        const WaveFormat output = MakePcmFormat(c.outputRate, 2, 16);
        // The two formats differ in channels and width as well as rate, which shows that the count
        // depends on the rates alone.
        const WaveFormat input = MakePcmFormat(c.inputRate, 1, 8);
        EXPECT_EQ(ConvertSampleCount(output, input, c.count, c.direction), c.expected)
            << c.outputRate << " " << c.inputRate << " " << c.count << " " << c.direction;
    }
}

// The result is in 65536ths, with the magnitude rounded to four significant binary digits, so the
// step grows with the volume. 0.7 is 45875.2, where the step is 4096: 11.2 steps round to 11,
// giving 45056. 0.1 is 6553.6, where the step is 512: 12.8 steps round to 13, giving 6656. Volumes
// above 1 are held at 0x10000, and NaN counts as silence.
TEST(MixVolumeFixed, KeepsFourSignificantDigitsAndNeverAmplifies) {
    struct Case {
        float volume;
        std::int32_t fixed;
    };
    const Case cases[] = {
        {1.0f, 0x10000},
        {0.7f, 45056},  // 0.6875
        {0.75f, 49152},
        {1.5f, 0x10000},
        {0.1f, 6656},  // 0.1015625
        {-0.5f, -32768},
        {-0.7f, -45056},
        {1e-9f, 0},
        {1.0f / 65536.0f, 1},
        {0.5f / 65536.0f, 0},
        {0.0f, 0},
        {-0.0f, 0},
        {std::numeric_limits<float>::infinity(), 0x10000},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {0.96875f, 0x10000},  // 1.1111b rounds up to 2^0
        {0.9375f, 61440},     // 1.111b stays
    };
    for (const Case& c : cases) EXPECT_EQ(MixVolumeFixed(c.volume), c.fixed) << c.volume;
}

// Each product is rounded toward minus infinity before it is added: -3 at half volume is -1.5 and
// gives -2, while 3 gives 1. The 8-bit samples are unsigned around 128, so 20 stands for -108 and
// takes a mix of 200 down to 92.
TEST(MixSamples, AddsWithTheVolumeAndSaturates) {
    struct Case {
        const char* what;
        WaveFormat format;
        float left, right;
        std::vector<std::int32_t> mix, in, expected;
    };
    const Case cases[] = {
        {"unity stereo saturates", kStereo16, 1.0f, 1.0f, {10000, -10000}, {30000, -30000}, {32767, -32768}},
        {"half stereo halves first", kStereo16, 0.5f, 0.5f, {0, 0}, {-3, 3}, {-2, 1}},
        {"stereo sides apart", kStereo16, 1.0f, 0.0f, {5, 5}, {1000, 1000}, {1005, 5}},
        {"0.7 acts as 0.6875", kStereo16, 0.7f, 0.7f, {0, 0}, {16000, 16000}, {11000, 11000}},
        {"negative volume subtracts", kStereo16, -1.0f, -1.0f, {0, 0}, {1000, -1000}, {-1000, 1000}},
        {"mono uses the left volume", kMono16, 0.5f, 1.0f, {0, 0}, {-1, 1001}, {-1, 500}},
        {"mono saturates", kMono16, 1.0f, 0.0f, {-32000}, {-32000}, {-32768}},
        {"8-bit around 128", kMono8, 1.0f, 1.0f, {128, 200}, {200, 20}, {200, 92}},
        {"8-bit saturates at both ends", kStereo8, 1.0f, 1.0f, {250, 5}, {200, 60}, {255, 0}},
        {"8-bit stereo right volume", kStereo8, 0.0f, 0.5f, {128, 128}, {0, 0}, {128, 64}},
        {"silent volume leaves the mix", kStereo16, 1e-9f, 0.0f, {7, 7}, {30000, 30000}, {7, 7}},
    };
    // Without processor flags the plain form runs, so the expected values hold on whatever machine
    // runs the test.
    ScopedProcessorFlags plain(0);
    for (const Case& c : cases) {
        const std::size_t n = c.mix.size();
        // Two bytes per sample suit the 16-bit cases; the 8-bit cases use only the first half.
        std::vector<std::uint8_t> mix(n * 2), in(n * 2);
        for (std::size_t i = 0; i < n; ++i) {
            if (c.format.bitsPerSample == 8) {
                mix[i] = static_cast<std::uint8_t>(c.mix[i]);
                in[i] = static_cast<std::uint8_t>(c.in[i]);
            } else {
                reinterpret_cast<std::int16_t*>(mix.data())[i] = static_cast<std::int16_t>(c.mix[i]);
                reinterpret_cast<std::int16_t*>(in.data())[i] = static_cast<std::int16_t>(c.in[i]);
            }
        }
        const float volume[2] = {c.left, c.right};
        // The length is in frames, not samples: two values make one stereo frame but two mono
        // frames.
        ASSERT_EQ(MixSamples(c.format, mix.data(), in.data(), volume,
                             static_cast<std::uint32_t>(n / c.format.channels)),
                  0)
            << c.what;
        for (std::size_t i = 0; i < n; ++i) {
            const std::int32_t got =
                c.format.bitsPerSample == 8 ? mix[i] : reinterpret_cast<std::int16_t*>(mix.data())[i];
            EXPECT_EQ(got, c.expected[i]) << c.what << " sample " << i;
        }
    }
}

TEST(MixSamples, VectorFormLosesTheLowBitsOfEachGroup) {
    // Eight samples of -1 at half volume: the plain form adds -1 each, the vector form's high half
    // of -1 × 0x2000 is -1 and is doubled twice. The ninth sample is left to the plain row.
    struct Case {
        std::uint32_t flags;
        std::int16_t grouped, leftOver;
    };
    // Half volume is 0x8000 in fixed point and the vector form multiplies by a quarter of it, so
    // the two doublings turn the rounded -1 into -4 where the exact product is -0.5.
    const Case cases[] = {{0, -1, -1}, {kProcessorMMX, -4, -1}};
    for (const Case& c : cases) {
        ScopedProcessorFlags form(c.flags);
        std::int16_t mix[9] = {};
        std::int16_t in[9];
        for (auto& s : in) s = -1;
        const float volume[2] = {0.5f, 0.5f};
        ASSERT_EQ(MixSamples(kMono16, mix, in, volume, 9), 0);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(mix[i], c.grouped) << c.flags << " " << i;
        EXPECT_EQ(mix[8], c.leftOver) << c.flags;
    }
}

TEST(MixSamples, RefusesFormatsItCannotMix) {
    const WaveFormat bad[] = {MakePcmFormat(44100, 3, 16), MakePcmFormat(44100, 2, 24),
                              MakePcmFormat(0, 2, 16), MakePcmFormat(44100, 0, 16),
                              MakePcmFormat(44100, 1, 4)};
    // Distinct values at unity volume make a stray write visible: adding a 16-bit frame would turn
    // the first sample into 101, and silence would make it 0.
    std::int16_t mix[4] = {1, 2, 3, 4};
    const std::int16_t in[4] = {100, 100, 100, 100};
    const float volume[2] = {1.0f, 1.0f};
    for (const WaveFormat& format : bad) {
        EXPECT_EQ(MixSamples(format, mix, in, volume, 1), kMixBadFormat);
        EXPECT_EQ(FillSilence(format, mix, 1), kMixBadFormat);
        EXPECT_EQ(RemixSamples(format, mix, in, volume, volume, 1), kMixBadFormat);
        // Either side of a conversion can be the bad one, so each is tried against a good format.
        EXPECT_EQ(ConvertSamples(kStereo16, mix, format, in, 1), kMixBadFormat);
        EXPECT_EQ(ConvertSamples(format, mix, kStereo16, in, 1), kMixBadFormat);
    }
    EXPECT_EQ(mix[0], 1);
    EXPECT_EQ(mix[3], 4);
}

// The last argument of MixSamplesAs picks the SSE2 rows or the scalar ones. They are compared
// within one form only, since the plain and vector forms themselves give different samples.
TEST(MixSamples, Sse2RowsMatchTheScalarReference) {
    // The fixed seed repeats the same rounds on each run, so a reported round number can be
    // reproduced.
    std::mt19937 random(25);
    std::uniform_int_distribution<int> sample(-32768, 32767);
    std::uniform_real_distribution<float> gain(-1.2f, 1.2f);
    const WaveFormat formats[] = {kMono16, kStereo16};
    for (int round = 0; round < 400; ++round) {
        const WaveFormat& format = formats[round & 1];
        // Counts run from 0 to 69, which covers an empty call, calls shorter than a group of eight
        // and calls with samples left over.
        const std::uint32_t frames = static_cast<std::uint32_t>(random() % 70);
        const std::size_t samples = std::size_t{frames} * format.channels;
        std::vector<std::int16_t> in(samples), mix(samples);
        for (auto& s : in) s = static_cast<std::int16_t>(sample(random));
        for (auto& s : mix) s = static_cast<std::int16_t>(sample(random));
        float volume[2] = {gain(random), gain(random)};
        // Random gains would hardly ever hit exact unity. Seven is odd, so these rounds alternate
        // between the mono and stereo formats.
        if (round % 7 == 0) volume[0] = volume[1] = 1.0f;  // the saturating addition
        for (MixForm form : {MixForm::kPlain, MixForm::kVector}) {
            std::vector<std::int16_t> reference = mix, simd = mix;
            MixSamplesAs(format, reference.data(), in.data(), volume, frames, form, false);
            MixSamplesAs(format, simd.data(), in.data(), volume, frames, form, true);
            ASSERT_EQ(reference, simd) << "round " << round << " form " << static_cast<int>(form);
        }
    }
}

// Ten stereo frames are 20 samples: two groups of eight and four left over, so both kinds of row
// meet the odd addresses.
TEST(MixSamples, OddAddressesGiveTheSameSamples) {
    std::vector<std::uint8_t> aligned(2 * 21 + 2), odd(2 * 21 + 2), in(2 * 21 + 2);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::uint8_t>(i * 37 + 11);
    std::vector<std::uint8_t> oddIn(in.size() + 1);
    // The same bytes are placed one further on, so both runs read equal samples and differ only in
    // alignment.
    std::memcpy(oddIn.data() + 1, in.data(), in.size());
    const float volume[2] = {0.6f, -0.3f};
    for (MixForm form : {MixForm::kPlain, MixForm::kVector}) {
        // Both mixes start from the same bytes for each form; otherwise the second form would add
        // to what the first left in the aligned buffer.
        std::fill(aligned.begin(), aligned.end(), 3);
        std::vector<std::uint8_t> oddMix(aligned.size() + 1, 3);
        MixSamplesAs(kStereo16, aligned.data(), in.data(), volume, 10, form, true);
        MixSamplesAs(kStereo16, oddMix.data() + 1, oddIn.data() + 1, volume, 10, form, true);
        // Only the 40 bytes of the ten frames are compared.
        EXPECT_TRUE(std::equal(aligned.begin(), aligned.begin() + 40, oddMix.begin() + 1));
    }
}

TEST(FillSilence, WritesTheZeroOfEachWidth) {
    struct Case {
        WaveFormat format;
        std::size_t bytes;
        std::uint8_t value;
    };
    const Case cases[] = {{kMono8, 5, 0x80}, {kStereo8, 10, 0x80}, {kMono16, 10, 0}, {kStereo16, 20, 0}};
    for (const Case& c : cases) {
        // The filler 0x55 is neither silence value, so it shows both bytes left unwritten and
        // writes past the five frames; the longest case fills 20 of the 24 bytes.
        std::vector<std::uint8_t> buffer(24, 0x55);
        ASSERT_EQ(FillSilence(c.format, buffer.data(), 5), 0);
        for (std::size_t i = 0; i < buffer.size(); ++i) {
            EXPECT_EQ(buffer[i], i < c.bytes ? c.value : 0x55)
                << c.format.channels << "x" << c.format.bitsPerSample;
        }
    }
}

TEST(RemixSamples, OnePassWhenTheDifferenceIsExactElseTwo) {
    // Mono 16-bit, plain form, a frame of 1000 already in the mix at the old volume. One pass with
    // the difference and two passes (old out, new in) round apart, which tells them apart.
    struct Case {
        float from, to;
        std::int32_t change;
    };
    // A difference is exact when it survives the rounding to four binary digits. In the second
    // case two passes would take out 687.5 as -688 and add 312.5 as 312, hence -376.
    const Case cases[] = {
        {1.0f, 0.5f, -500},  // one pass at -0.5
        {0.7f, 0.3f, -375},  // 0.6875 to 0.3125: one pass at -0.375 (two would give -376)
        {0.7f, 0.1f, -587},  // -0.5859375 is not exact: -0.7 gives -688, then +0.1 gives +101
        {0.7f, 0.71f, 0},    // both round to 0.6875: nothing
        {0.0f, 1.0f, 1000}, {1.0f, 0.0f, -1000},
    };
    ScopedProcessorFlags plain(0);
    for (const Case& c : cases) {
        // Starting at 100, the results stay between -900 and 1100, so saturation never hides the
        // change.
        std::int16_t mix[1] = {100};
        const std::int16_t in[1] = {1000};
        const float from[2] = {c.from, 0.0f};
        const float to[2] = {c.to, 0.0f};
        // The new volume comes before the old one; swapping them would turn each change around.
        ASSERT_EQ(RemixSamples(kMono16, mix, in, to, from, 1), 0);
        EXPECT_EQ(mix[0], 100 + c.change) << c.from << " to " << c.to;
    }
}

TEST(RemixSamples, StereoChangesOnlyWhenASideChanges) {
    ScopedProcessorFlags plain(0);
    std::int16_t mix[2] = {10, 10};
    const std::int16_t in[2] = {2000, 2000};
    const float same[2] = {0.5f, 0.25f};
    const float rightOnly[2] = {0.5f, 0.5f};
    ASSERT_EQ(RemixSamples(kStereo16, mix, in, same, same, 1), 0);
    EXPECT_EQ(mix[0], 10);
    EXPECT_EQ(mix[1], 10);
    // The left difference is zero and adds nothing, while the right side rises by 0.25, which is
    // 500 for a sample of 2000.
    ASSERT_EQ(RemixSamples(kStereo16, mix, in, rightOnly, same, 1), 0);
    EXPECT_EQ(mix[0], 10);
    EXPECT_EQ(mix[1], 10 + 500);
}
