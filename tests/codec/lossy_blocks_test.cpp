// The integer block steps of the lossy frame: step tables from stream-given scales (shifts of
// any size defined), dequantisation limits, the inverse DCT against the cosine sum computed in
// doubles, its vector form against the plain one on random blocks, and the lapped stages.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "codec/lossy/block_reconstruction.h"

namespace {

TEST(LossySteps, EntriesForScaleBytes) {
    struct Case {
        std::int8_t scale;
        std::uint8_t q;
        std::uint16_t entry;
    };
    const Case cases[] = {
        {0, 9, 80},      // step q + 1
        {1, 9, 120},     // step 1.5 (q + 1)
        {-2, 9, 40},     // step (q + 1) / 2
        {-8, 9, 5},      // (q + 1) >> 1
        {-7, 9, 7},      // (10 + 5) >> 1
        {25, 255, 0},    // 256 << 15 keeps no low bits
        {24, 0, 32768},  // 1 << 15
        {26, 1, 0},      // 2 << 16 does not fit 16 bits
        {127, 255, 0},   // exponent 66: a shift of 32 or more gives 0
        {-128, 255, 0},  // exponent -61
        {-70, 255, 0},   // exponent -32
        {-68, 255, 0},   // exponent -31: 384 >> 31
    };
    for (const Case& c : cases) {
        std::uint8_t quantisation[64];
        std::fill(std::begin(quantisation), std::end(quantisation), c.q);
        std::uint16_t entries[64];
        MakeStepTable(quantisation, c.scale, entries);
        EXPECT_EQ(entries[0], c.entry) << "scale " << int{c.scale} << " q " << int{c.q};
        EXPECT_EQ(entries[63], c.entry);
    }
}

TEST(LossySteps, DequantisationSaturatesAndFollowsTheZigzag) {
    // Two blocks, coefficient-major: block 0 with entries 65535, block 1 with entries 16.
    std::uint16_t large[64], small[64];
    std::fill(std::begin(large), std::end(large), 65535);
    std::fill(std::begin(small), std::end(small), 16);
    const std::uint16_t* entries[2] = {large, small};
    std::int8_t bytes[128] = {};
    bytes[0] = -128;
    bytes[2 * 1] = 127;
    bytes[2 * 2] = 1;
    bytes[2 * 2 + 1] = -3;
    bytes[2 * 63 + 1] = 5;
    std::int16_t blocks[128];
    EXPECT_EQ(DequantizeBlocks(bytes, 2, entries, blocks), 3u);  // both carry AC values
    EXPECT_EQ(blocks[0], -32768);
    EXPECT_EQ(blocks[1], 32767);  // zigzag 1: row 0, column 1
    EXPECT_EQ(blocks[8], 8191);   // zigzag 2: row 1, column 0; 65535 >> 3
    EXPECT_EQ(blocks[63], 0);
    EXPECT_EQ(blocks[64 + 8], -6);
    EXPECT_EQ(blocks[64 + 63], 10);
    EXPECT_EQ(blocks[64], 0);
}

using InverseDCT = void (*)(std::int16_t*, std::int32_t, std::int32_t, bool);
struct Form {
    const char* name;
    InverseDCT transform;
};
const Form kForms[] = {{"plain", InverseDCTBlockPlain}, {"sse2", InverseDCTBlockSSE2}};

TEST(LossyInverseDCT, FlatBlockFromItsDCValue) {
    for (const Form& form : kForms) {
        std::int16_t block[64] = {};
        block[0] = 1020;
        form.transform(block, kDCTRowShift, kDCTColumnShift, false);
        for (std::int16_t v : block) EXPECT_EQ(v, 255) << form.name;
    }
    // The shortcut for blocks of a DC value alone gives what the full transform gives.
    for (const std::int16_t dc : {1020, -5, 3, 32767, -32768, 20000})
        for (const auto& [rowShift, columnShift] :
             {std::pair{kDCTRowShift, kDCTColumnShift}, std::pair{kLappedRowShift, kLappedColumnShift}}) {
            std::int16_t full[64] = {}, flat[64] = {};
            full[0] = flat[0] = dc;
            InverseDCTBlockPlain(full, rowShift, columnShift, false);
            InverseDCTFlatBlock(flat, rowShift, columnShift);
            EXPECT_TRUE(std::equal(std::begin(full), std::end(full), std::begin(flat))) << dc;
        }
}

// (1/4) sum over u, v of X[v][u] cos((2x+1)u pi/16) cos((2y+1)v pi/16).
double CosineSum(const std::int16_t* coefficients, int x, int y) {
    double sum = 0;
    for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u)
            sum += coefficients[8 * v + u] * std::cos((2 * x + 1) * u * std::numbers::pi / 16) *
                   std::cos((2 * y + 1) * v * std::numbers::pi / 16);
    return sum / 4;
}

TEST(LossyInverseDCT, MatchesTheCosineSumWithinRounding) {
    std::mt19937 random(5);
    for (int trial = 0; trial < 200; ++trial) {
        std::int16_t coefficients[64] = {};
        // A few coefficients of the sizes that real blocks carry.
        for (int k = 0; k < 6; ++k)
            coefficients[random() % 64] = static_cast<std::int16_t>(random() % 801) - 400;
        for (const Form& form : kForms) {
            std::int16_t block[64];
            std::copy(std::begin(coefficients), std::end(coefficients), block);
            form.transform(block, kDCTRowShift, kDCTColumnShift, false);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    ASSERT_NEAR(block[8 * y + x], CosineSum(coefficients, x, y), 2.0)
                        << form.name << " " << x << "," << y;
        }
    }
}

TEST(LossyInverseDCT, LowFrequenciesOnlyIgnoreTheRest) {
    std::mt19937 random(9);
    for (const Form& form : kForms) {
        std::int16_t low[64] = {}, full[64] = {};
        for (int v = 0; v < 8; ++v)
            for (int u = 0; u < 8; ++u) {
                const auto value = static_cast<std::int16_t>(static_cast<int>(random() % 401) - 200);
                full[8 * v + u] = value;
                if (u < 4 && v < 4) low[8 * v + u] = value;
            }
        form.transform(full, kDCTRowShift, kDCTColumnShift, true);
        form.transform(low, kDCTRowShift, kDCTColumnShift, false);
        EXPECT_TRUE(std::equal(std::begin(full), std::end(full), std::begin(low))) << form.name;
    }
}

// The vector form gives the plain form's results bit for bit, also for blocks beyond the range
// in which its 32-bit sums are exact (it hands those to the plain form).
TEST(LossyInverseDCT, VectorFormEqualsPlainForm) {
    std::mt19937 random(13);
    const std::int32_t shifts[2][2] = {{kDCTRowShift, kDCTColumnShift},
                                       {kLappedRowShift, kLappedColumnShift}};
    for (int trial = 0; trial < 4000; ++trial) {
        const int range = trial % 4 == 0 ? 65536 : trial % 4 == 1 ? 32767 : trial % 4 == 2 ? 4096 : 600;
        std::int16_t plain[64], vector[64];
        for (int i = 0; i < 64; ++i) {
            const int sparse = trial % 3 == 0 && random() % 4 != 0;
            plain[i] = sparse ? 0 : static_cast<std::int16_t>(static_cast<int>(random() % range) - range / 2);
            vector[i] = plain[i];
        }
        const bool lowOnly = trial % 5 == 0;
        const auto* s = shifts[trial % 2];
        InverseDCTBlockPlain(plain, s[0], s[1], lowOnly);
        InverseDCTBlockSSE2(vector, s[0], s[1], lowOnly);
        ASSERT_TRUE(std::equal(std::begin(plain), std::end(plain), std::begin(vector))) << "trial " << trial;
    }
}

TEST(LossyLappedStages, FirstBlockCombinesWithZeroStateAndCarriesItsOwn) {
    std::int16_t left[64] = {}, upper[64] = {};
    std::int16_t block[64] = {};
    block[0] = 400;  // DC only: no rotation or odd-row part
    InverseLappedStagesPlain(block, left, upper);
    // Down: e = 1600, so the state keeps 1600 in both its rows and the block takes 0 + 1600 and
    // 0 - 1600 in rows 0 and 1 of column 0. Across: row 0 gives (0 + 1600) >> 1 = 800 and
    // (0 - 1600) >> 1 = -800, row 1 gives -800 and 800.
    EXPECT_EQ(upper[0], 1600);
    EXPECT_EQ(upper[8], 1600);
    EXPECT_EQ(block[0], 800);
    EXPECT_EQ(block[1], -800);
    EXPECT_EQ(block[8], -800);
    EXPECT_EQ(block[9], 800);
    // The left state keeps each row's sum and difference before the overlap: (1600, 1600) and
    // (-1600, -1600).
    EXPECT_EQ(left[0], 1600);
    EXPECT_EQ(left[1], 1600);
    EXPECT_EQ(left[8], -1600);
    EXPECT_EQ(left[9], -1600);
    for (int i : {2, 3, 10, 16, 17, 63}) EXPECT_EQ(block[i], 0) << i;
}

// The vector form gives the plain form's block and states bit for bit, through every wrap.
TEST(LossyLappedStages, VectorFormEqualsPlainForm) {
    std::mt19937 random(29);
    for (int trial = 0; trial < 3000; ++trial) {
        const int range = trial % 3 == 0 ? 65536 : trial % 3 == 1 ? 8192 : 600;
        std::int16_t block[2][64], left[2][64], upper[2][64];
        for (int i = 0; i < 64; ++i) {
            block[0][i] = block[1][i] =
                static_cast<std::int16_t>(static_cast<int>(random() % range) - range / 2);
            left[0][i] = left[1][i] =
                static_cast<std::int16_t>(static_cast<int>(random() % range) - range / 2);
            upper[0][i] = upper[1][i] =
                static_cast<std::int16_t>(static_cast<int>(random() % range) - range / 2);
        }
        InverseLappedStagesPlain(block[0], left[0], upper[0]);
        InverseLappedStagesSSE2(block[1], left[1], upper[1]);
        ASSERT_TRUE(std::equal(block[0], block[0] + 64, block[1])) << "trial " << trial;
        ASSERT_TRUE(std::equal(left[0], left[0] + 64, left[1])) << "trial " << trial;
        ASSERT_TRUE(std::equal(upper[0], upper[0] + 64, upper[1])) << "trial " << trial;
    }
}

}  // namespace
