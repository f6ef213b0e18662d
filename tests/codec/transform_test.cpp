// The float transforms against their naive formulas, and the round trips the codecs rely on.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "codec/transform/block_transforms.h"
#include "codec/transform/fast_dct.h"
#include "codec/transform/float_arrays.h"
#include "codec/transform/rotations.h"

namespace {

// The seed fixes the generator's sequence, so a failing size or index can be run again with the
// same input.
std::vector<float> RandomSignal(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> x(size);
    for (float& v : x) v = value(random);
    return x;
}

// The coefficient comes straight from its cosine sum, added up in double so that the reference's
// own rounding stays small beside the tolerance. Term 0 is halved: eight ones give 8 / 2 = 4.
double NaiveDCT(const std::vector<float>& x, std::size_t k) {
    const double n = static_cast<double>(x.size());
    double sum = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        sum += x[i] * std::cos((2.0 * i + 1) * k * std::numbers::pi / (2 * n));
    return k == 0 ? sum / 2 : sum;
}

// Term 0 enters whole and nothing is divided by the size, so this undoes NaiveDCT only up to a
// gain of size / 2: eight ones become y[0] = 4, which comes back as 4 at every point.
double NaiveInverseDCT(const std::vector<float>& y, std::size_t i) {
    const double n = static_cast<double>(y.size());
    double sum = y[0];
    for (std::size_t k = 1; k < y.size(); ++k)
        sum += y[k] * std::cos((2.0 * i + 1) * k * std::numbers::pi / (2 * n));
    return sum;
}

// The parameter is the base-2 logarithm of the transform size, not the size itself.
class FastDCTSizes : public ::testing::TestWithParam<int> {};

TEST_P(FastDCTSizes, ForwardAndInverseAgreeWithTheFormulas) {
    const int n = GetParam();
    const std::size_t size = std::size_t{1} << n;
    // The bound grows with the size because the sums do: 0.0004 for 4 points, about 0.41 for 4096.
    const double tolerance = 1e-4 * static_cast<double>(size);
    const std::vector<float> x = RandomSignal(size, 17u + static_cast<unsigned>(n));
    // The transform gets a copy as its source, so x stays intact for the naive formula and the
    // round trip. Filling y with 99 makes a stray write to an odd element visible.
    std::vector<float> scratch = x, work(size), y(2 * size, 99.0f);
    // A stride of 2 checks that only every other destination element is written.
    FastDCT(y.data(), 2, scratch.data(), work.data(), n);
    std::vector<float> coefficients(size);
    for (std::size_t k = 0; k < size; ++k) {
        ASSERT_NEAR(y[2 * k], NaiveDCT(x, k), tolerance) << "k=" << k;
        ASSERT_EQ(y[2 * k + 1], 99.0f);
        coefficients[k] = y[2 * k];
    }
    const std::vector<float> inputCopy = y;
    std::vector<float> z(size);
    FastInverseDCT(z.data(), y.data(), 2, work.data(), n);
    EXPECT_EQ(y, inputCopy) << "the inverse must not change its source";
    for (std::size_t i = 0; i < size; ++i) {
        ASSERT_NEAR(z[i], NaiveInverseDCT(coefficients, i), tolerance) << "i=" << i;
        ASSERT_NEAR(z[i], x[i] * static_cast<double>(size) / 2, tolerance) << "round trip i=" << i;
    }
}

// The end of Range is exclusive: n runs from 2 to 12, that is 4 to 4096 points.
INSTANTIATE_TEST_SUITE_P(AllSizes, FastDCTSizes, ::testing::Range(2, 13));

// For a constant input the cosines of each k above 0 cancel over the block, leaving 8 / 2 = 4 in
// y[0]. The inverse spreads that 4 unscaled over all points, so the ones return as fours.
TEST(FastDCT, ConstantGivesOnlyTheMeanTerm) {
    std::vector<float> x(8, 1.0f), y(8), work(8);
    FastDCT(y.data(), 1, x.data(), work.data(), 3);
    EXPECT_NEAR(y[0], 4.0f, 1e-6);
    for (int k = 1; k < 8; ++k) EXPECT_NEAR(y[k], 0.0f, 1e-6) << k;
    std::vector<float> only(8, 0.0f), z(8);
    only[0] = 4.0f;
    FastInverseDCT(z.data(), only.data(), 1, work.data(), 3);
    for (float v : z) EXPECT_NEAR(v, 4.0f, 1e-6);
}

// The reference is the one-dimensional formula applied along both axes, each halving its own term
// 0, so element [0][0] is a quarter of the plain sum.
TEST(FastDCT8x8, TwoDimensionalCoefficientsAndGain) {
    std::vector<float> block = RandomSignal(64, 5);
    const std::vector<float> original = block;
    FastDCT8x8(block.data());
    // Element [v][u]: vertical frequency v, horizontal frequency u.
    for (int v = 0; v < 8; ++v) {
        for (int u = 0; u < 8; ++u) {
            double sum = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    sum += original[y * 8 + x] * std::cos((2 * y + 1) * v * std::numbers::pi / 16) *
                           std::cos((2 * x + 1) * u * std::numbers::pi / 16) * (v == 0 ? 0.5 : 1) *
                           (u == 0 ? 0.5 : 1);
            ASSERT_NEAR(block[v * 8 + u], sum, 1e-4) << v << "," << u;
        }
    }
    FastInverseDCT8x8(block.data());
    // Each axis contributes the 8-point round-trip gain of 8 / 2 = 4, hence 4 * 4 = 16.
    for (int i = 0; i < 64; ++i) ASSERT_NEAR(block[i], 16 * original[i], 1e-4);
}

TEST(LappedTransform8x8, FirstBlockWithClearStatesIsTheDCTFollowedByButterflies) {
    std::vector<float> block = RandomSignal(64, 9), reference = block;
    std::vector<float> horizontal(64, 0.0f), vertical(64, 0.0f);
    LappedTransform8x8(block.data(), horizontal.data(), vertical.data());
    FastDCT8x8(reference.data());
    // With clear states each pair (a, b) becomes ((a + b) / 2, (a + b) / 2) before the rotations,
    // and the states keep the sums and differences: check the states, which no rotation touches.
    for (int r = 0; r < 8; ++r) {
        for (int k = 0; k < 8; k += 2) {
            EXPECT_FLOAT_EQ(horizontal[r * 8 + k], reference[r * 8 + k] + reference[r * 8 + k + 1]);
            EXPECT_FLOAT_EQ(horizontal[r * 8 + k + 1], reference[r * 8 + k] - reference[r * 8 + k + 1]);
        }
    }
    // Even columns of even rows see no rotation: row pair sums of the row pair sums.
    for (int m = 0; m < 4; ++m) {
        // The 0 stands for the cleared state that the first block meets. If the two row sums are 6
        // and 2, a is 3 and b is 1, so the vertical state keeps 4 and the block gets 2.
        const float a = (horizontal[2 * m * 8] + 0) * 0.5f;
        const float b = (horizontal[(2 * m + 1) * 8] + 0) * 0.5f;
        EXPECT_FLOAT_EQ(vertical[2 * m * 8], a + b);
        EXPECT_FLOAT_EQ(block[2 * m * 8], (a + b) * 0.5f);
    }
}

TEST(TransformColorPlanes, GreyBecomesLuminanceOnly) {
    struct Case {
        float b, g, r, p, q, s;
    };
    const Case cases[] = {
        {100, 100, 100, 100, 0, 0}, {0, 0, 0, 0, 0, 0}, {24, 0, 0, 3, 12, -2}, {0, 0, 36, 10.5f, -6, 17}};
    for (const Case& c : cases) {
        float b = c.b, g = c.g, r = c.r;
        // The planes are replaced in place, so b, g and r now hold the luminance and the two
        // colour differences, while c keeps the colours for the check of the inverse.
        TransformColorPlanes(&b, &g, &r, 1);
        EXPECT_NEAR(b, c.p, 1e-4);
        EXPECT_NEAR(g, c.q, 1e-4);
        EXPECT_NEAR(r, c.s, 1e-4);
        // The decoder's inverse brings the colour back.
        EXPECT_NEAR(b + 7.0f / 4 * g, c.b, 1e-3);
        // With the blue-only case 24, 0, 0 the transform gives 3, 12, -2; blue is 3 + 21 = 24,
        // green is 3 - 4.5 + 1.5 = 0 and red is 3 - 3 = 0.
        EXPECT_NEAR(b - 3.0f / 8 * g - 3.0f / 4 * r, c.g, 1e-3);
        EXPECT_NEAR(b + 3.0f / 2 * r, c.r, 1e-3);
    }
}

class RotationStageSizes : public ::testing::TestWithParam<int> {};

// One table, built for this n, serves both directions; the inverse must get the same table and the
// same n as the forward stages.
TEST_P(RotationStageSizes, InverseUndoesForward) {
    const int n = GetParam();
    VHeapBlock<float> table;
    ASSERT_TRUE(CreateRotationTable(n, &table));
    std::vector<float> x = RandomSignal(std::size_t{1} << n, 3u + static_cast<unsigned>(n));
    const std::vector<float> original = x;
    RotateStagesForward(x.data(), table.Get(), n);
    // Without this check, two functions that did nothing would pass the round trip.
    EXPECT_NE(x, original);
    RotateStagesInverse(x.data(), table.Get(), n);
    for (std::size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(x[i], original[i], 1e-5) << i;
}

INSTANTIATE_TEST_SUITE_P(SoundSizes, RotationStageSizes, ::testing::Range(8, 13));

TEST(RotationStages, SmallestSizeEndsWithOneRotationOfTheLastPoints) {
    VHeapBlock<float> table;
    ASSERT_TRUE(CreateRotationTable(8, &table));
    EXPECT_EQ(GetRotationLevelCount(8), 3);
    // Every pair is a unit rotation.
    for (int level = 0; level < 3; ++level)
        for (int i = 0; i < 7; ++i) {
            // A level takes 16 floats, with the sine of each pair before its cosine. Only the
            // first 7 pairs of a level are checked here, leaving its last two floats untested.
            const float s = table[level * 16 + 2 * i], c = table[level * 16 + 2 * i + 1];
            EXPECT_NEAR(s * s + c * c, 1.0f, 1e-6);
        }
    // The final stage is one rotation of x_127 and x_255 by the first pair of level 2: with that
    // pair made the identity, every other output stays the same and those two are that rotation.
    VHeapBlock<float> identity;
    // The whole table is copied first, so the two runs differ in one pair only: level 2 starts at
    // 2 * 16 = 32, and sine 0 with cosine 1 leaves its points as they were.
    ASSERT_TRUE(identity.Reserve(table.GetCount()));
    for (std::size_t i = 0; i < table.GetCount(); ++i) identity[i] = table[i];
    identity[32] = 0.0f;
    identity[33] = 1.0f;
    std::vector<float> x = RandomSignal(256, 21), y = x;
    RotateStagesForward(x.data(), table.Get(), 8);
    RotateStagesForward(y.data(), identity.Get(), 8);
    const float s = table[32], c = table[33];
    EXPECT_FLOAT_EQ(x[127], y[127] * c - y[255] * s);
    EXPECT_FLOAT_EQ(x[255], y[255] * c + y[127] * s);
    // Both runs do the same arithmetic for these outputs, so they are compared exactly, not within
    // a tolerance. Index 255 is left out by the loop's end, 127 by the test inside.
    for (int i = 0; i < 255; ++i) {
        if (i != 127) {
            ASSERT_EQ(x[i], y[i]) << i;
        }
    }
}

TEST(PairButterflies, SumsDifferencesAndInterleaving) {
    float x[4] = {3, 1, 10, 4};
    // The count is in pairs, not floats: (3, 1) becomes (4, 2) and (10, 4) becomes (14, 6). The
    // halving version then restores the input, as (4 + 2) / 2 = 3 and (4 - 2) / 2 = 1.
    SumDiffPairs(x, 2);
    EXPECT_EQ(std::vector<float>(x, x + 4), (std::vector<float>{4, 2, 14, 6}));
    SumDiffPairsHalf(x, 2);
    EXPECT_EQ(std::vector<float>(x, x + 4), (std::vector<float>{3, 1, 10, 4}));
    const float a[4] = {1, 2, 3, 4}, b[4] = {10, 20, 30, 40};
    float out[4];
    // The even elements come from a and the odd ones from b: 1 + 20 = 21, 1 - 20 = -19, then 3 +
    // 40 and 3 - 40.
    InterleaveSumDiff(out, a, b, 2);
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{21, -19, 43, -37}));
    // The sources are passed the other way round here: this function takes the odd elements from
    // its first source and the even ones from its second, so (1 + 20) / 2 = 10.5.
    InterleaveSumDiffHalf(out, b, a, 2);
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{10.5f, -9.5f, 21.5f, -18.5f}));
    float p[2] = {1, 0}, q[2] = {0, 1};
    // Sine 1 and cosine 0 make a quarter turn: p becomes -q and q becomes the old p, so both
    // results must be formed from the values before the call.
    RotatePairs(p, q, 1.0f, 0.0f, 1, 2);
    EXPECT_EQ(std::vector<float>(p, p + 2), (std::vector<float>{0, -1}));
    EXPECT_EQ(std::vector<float>(q, q + 2), (std::vector<float>{1, 0}));
}

TEST(FloatConversions, RoundToNearestEvenAndSaturate) {
    // Ties go to the even neighbour: 2.5 gives 2 but 3.5 gives 4. Values out of range stop at the
    // limits, and NaN ends at the lowest one.
    const float values[] = {32767.6f, -40000.0f, 2.5f, 3.5f, -2.5f, 1e30f, NAN};
    std::int16_t words[14] = {};
    ConvertFloatToInt16(words, 2, values, 7);
    const std::int16_t expected[] = {32767, -32768, 2, 4, -2, 32767, -32768};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(words[2 * i], expected[i]) << i;
        EXPECT_EQ(words[2 * i + 1], 0) << "stride";
    }
    const float small[] = {200.0f, -200.0f, 0.5f, 1.5f, -0.6f};
    std::int8_t signedBytes[5];
    std::uint8_t bytes[5];
    ConvertFloatToInt8(signedBytes, small, 5);
    ConvertFloatToUInt8(bytes, small, 5);
    EXPECT_EQ(std::vector<int>(signedBytes, signedBytes + 5), (std::vector<int>{127, -128, 0, 2, -1}));
    EXPECT_EQ(std::vector<int>(bytes, bytes + 5), (std::vector<int>{200, 0, 0, 2, 0}));
    const std::uint8_t raw[] = {0, 255, 128};
    float back[3];
    ConvertUInt8ToFloat(back, raw, 3);
    EXPECT_EQ(std::vector<float>(back, back + 3), (std::vector<float>{0, 255, 128}));
    // The same bytes are read as signed this time, so 255 becomes -1 and 128 becomes -128.
    ConvertInt8ToFloat(back, reinterpret_cast<const std::int8_t*>(raw), 3);
    EXPECT_EQ(std::vector<float>(back, back + 3), (std::vector<float>{0, -1, -128}));
    float scaled[3] = {1, 2, 3};
    const float factors[3] = {2, 0.5f, -1};
    MultiplyFloatArrays(scaled, factors, 3);
    // Both steps work in place, one after the other: the last element goes 3 * -1 = -3, then -3 *
    // 2 = -6.
    ScaleFloatArray(scaled, 2, 3);
    EXPECT_EQ(std::vector<float>(scaled, scaled + 3), (std::vector<float>{4, 2, -6}));
}

}  // namespace
