/*
 * Turns the float coefficients of a macroblock into signed bytes by way of two step tables and one
 * scale per table. BuildQuantisationTables has to run first, since QuantiseMacroblock multiplies
 * by its factors. Each macroblock is walked in passes over all its blocks, because blocks that use
 * the same table share a class and a scale, and both must be settled before the first coefficient
 * is converted. RateControlScale turns the size of one pass into the scale with which the tables
 * can be built again.
 */
#include "codec/image/lossy_quantiser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "codec/transform/float_arrays.h"

namespace {

// The limit keeps step - 1 within an unsigned byte.
constexpr std::int32_t kLargestStep = 256;
// Scaled magnitudes above kRangeLimit are halved down to kRangeTarget; those that end below
// kRangeLow take a step of 1.5 instead of the last halving.
constexpr float kRangeLimit = 192.0f;
constexpr float kRangeTarget = 128.0f;
constexpr float kRangeLow = 96.0f;
constexpr std::int32_t kLowestAdjustedScale = -4;
// Unpredicted macroblocks of difference frames hold halved pixels: a finer scale.
constexpr std::int32_t kIntraDifferenceScale = -3;

// Rate control: how far one second pass may move the precisions.
constexpr double kRaiseExponent = 0.85;
constexpr double kLowerExponent = 0.8;
constexpr double kLargestRateScale = 32.0;
constexpr double kSmallestRateScale = 0.125;

// Step and byte of a precision h.
void SetStep(float h, float* factor, std::uint8_t* byte) {
    std::int32_t step = kLargestStep;
    // A precision near or below zero keeps the largest step, which also avoids dividing by it. The
    // factor comes from the rounded step, not from h, so that it agrees with the byte: h = 0.15
    // gives step 7, byte 6 and factor 1/7.
    if (h > 0.0001f) step = std::clamp(static_cast<std::int32_t>(std::lrint(1.0f / h)), 1, kLargestStep);
    *byte = static_cast<std::uint8_t>(step - 1);
    *factor = 1.0f / static_cast<float>(step);
}

// Two units of p double the divisor and an odd p adds half: p = 3 divides by 2 * 1.5 = 3, and p =
// -3 by 0.25 * 1.5 = 0.375, which enlarges. MakeStepTable multiplies by the same amounts, so the
// two must change together.
float ScaleFactor(std::int32_t p) {
    return 1.0f / (std::ldexp(1.0f, p >> 1) * ((p & 1) != 0 ? 1.5f : 1.0f));
}

struct BlockClass {
    std::int32_t deadZone;
    std::int32_t limit;
    std::int32_t adjustment = 0;
};

// Loosens the dead zone and limit of busy blocks, and lowers the scale of keys with detail.
void Classify(const float* c, bool lapped, bool asDifference, BlockClass* k) {
    float a = std::fabs(c[0]), low = (std::fabs(c[1]) + std::fabs(c[2])) / 2, middle = 0, high = 0;
    for (int i = 1; i < 28; ++i) middle += std::fabs(c[i]);
    for (int i = 28; i < 64; ++i) high += std::fabs(c[i]);
    middle /= 27;
    high /= 36;
    // An all-zero block passes this test too.
    if (4 * high <= middle && 64 * middle <= a) {
        if (!lapped && k->deadZone > 0) --k->deadZone;
    } else if (middle < 2 * high) {
        if (asDifference) {
            if (a < 3 * middle) {
                k->deadZone /= 2;
                // Moves the limit halfway to 64: 40 becomes 52.
                k->limit = (k->limit + 64) / 2;
            }
        } else if (a < 8 * middle || (a <= 8 * low && low < 3 * middle)) {
            // The changes of several blocks add up in the shared class: two such blocks take a
            // dead zone of 8 to 2 and the adjustment to -4.
            k->deadZone /= 2;
            k->limit = 64;
            k->adjustment -= 2;
        } else if (a < 16 * middle || (a <= 16 * low && low < 3 * middle)) {
            if (k->deadZone > 0) --k->deadZone;
            k->limit = (k->limit + 64) / 2;
            k->adjustment -= 1;
        }
    }
}

}  // namespace

void BuildQuantisationTables(const JVKOPEncoderParameter& parameter, float scale, bool lapped,
                             LossyQuantisationTables* tables) {
    const float precisions[2][3] = {
        {parameter.luminanceLow, parameter.luminanceMiddle, parameter.luminanceHigh},
        {parameter.chrominanceLow, parameter.chrominanceMiddle, parameter.chrominanceHigh}};
    for (int t = 0; t < 2; ++t) {
        const double q0 = precisions[t][0] * scale, q1 = precisions[t][1] * scale,
                     q2 = precisions[t][2] * scale;
        for (int k = 0; k < 64; ++k) {
            const int r = k >> 3, c = k & 7, s = r + c;
            const double base = s <= 6 ? q0 + (q1 - q0) * std::pow(s / 6.0, 0.7) : q1 + (q2 - q1) * s / 8.0;
            // The first entry is set apart because s = 0 would divide zero by zero. Elsewhere the
            // weight is 1 where r or c is 0 and falls to 0.5 where they are equal.
            const double weight = s == 0 ? 1.0 : double(r) * r / (s * s) + double(c) * c / (s * s);
            SetStep(static_cast<float>(base * weight), &tables->factors[t][k], &tables->bytes[t][k]);
        }
        if (!lapped) continue;
        // The lapped stages leave odd vertical frequencies larger: finer steps for them.
        for (int k = 0; k < 64; ++k) {
            const int position = kZigzagOrder[k];
            if (((position >> 3) & 1) == 0) continue;
            // Starts from the step already rounded: 10 becomes 7 at an even column and 6 at an odd
            // one, while 1 stays 1.
            const float h = tables->factors[t][k] * ((position & 1) == 0 ? 1.4f : 1.75f);
            SetStep(h, &tables->factors[t][k], &tables->bytes[t][k]);
        }
    }
}

void QuantiseMacroblock(const LossyQuantiser& quantiser, const float* coefficients, bool asDifference,
                        std::int8_t* scales, std::int8_t* bytes) {
    const LossyLayout& layout = *quantiser.layout;
    const JVKOPEncoderParameter& parameter = *quantiser.parameter;
    const std::uint32_t blocks = layout.geometry.blocksPerMacroblock;
    BlockClass classes[2] = {{parameter.luminanceDeadZone, parameter.luminanceLimit},
                             {parameter.chrominanceDeadZone, parameter.chrominanceLimit}};
    for (std::uint32_t n = 0; n < blocks; ++n)
        Classify(coefficients + n * kBlockArea, quantiser.lapped, asDifference,
                 &classes[layout.blocks[n].table]);

    std::int32_t p[2] = {0, 0};
    float largest[2] = {0, 0};
    for (int t = 0; t < 2; ++t) {
        // The first unit of adjustment is free: -1 leaves the scale at 0, -2 gives -1, and sums of
        // -5 or less stop at -4.
        if (classes[t].adjustment < 0) p[t] = std::max(kLowestAdjustedScale, classes[t].adjustment + 1);
        // Replaces whatever the adjustment gave, for both tables.
        if (quantiser.differenceFrame && !asDifference) p[t] = kIntraDifferenceScale;
    }
    for (std::uint32_t n = 0; n < blocks; ++n) {
        const int t = layout.blocks[n].table;
        const float* c = coefficients + n * kBlockArea;
        // The peak is measured with the starting scale applied, so the steps below add to p
        // instead of replacing it.
        const float factor = ScaleFactor(p[t]);
        for (std::uint32_t k = 0; k < kBlockArea; ++k)
            largest[t] = std::max(largest[t], std::fabs(c[k] * quantiser.tables->factors[t][k] * factor));
    }
    for (int t = 0; t < 2; ++t) {
        float m = largest[t];
        if (m > kRangeLimit) {
            // The loop ends with m above 64 and at most 128. From p = 0 a peak of 300 goes to 150
            // and 75 with p = 4; 75 is below 96, so p becomes 3 and the peak is finally 300 / 3 =
            // 100.
            while (m > kRangeTarget) {
                m /= 2;
                p[t] += 2;
            }
            if (m < kRangeLow) p[t] -= 1;
        } else if (m > kRangeTarget) {
            // From p = 0 a peak of 150 takes p = 1 and becomes 100.
            p[t] += 1;
        }
        scales[t] = static_cast<std::int8_t>(p[t]);
    }

    for (std::uint32_t n = 0; n < blocks; ++n) {
        const int t = layout.blocks[n].table;
        float scaled[kBlockArea];
        std::copy_n(coefficients + n * kBlockArea, kBlockArea, scaled);
        MultiplyFloatArrays(scaled, quantiser.tables->factors[t], kBlockArea);
        ScaleFloatArray(scaled, ScaleFactor(p[t]), kBlockArea);
        std::int8_t q[kBlockArea];
        ConvertFloatToInt8(q, scaled, kBlockArea);
        const std::int32_t z = classes[t].deadZone;
        if (z != 0) {
            float threshold = 0.6f * static_cast<float>(z);
            if (asDifference) {
                for (int k = 0; k < 3; ++k)
                    if (std::fabs(scaled[k]) < 0.7f) {
                        q[k] = 0;
                        break;
                    }
                threshold += 0.6f;
            }
            // Thresholds grow slowly with the index: with z = 1 and no difference they run from
            // 0.6 at k = 3 to 0.65 at k = 7.
            for (int k = 3; k < 8; ++k) {
                if (std::fabs(scaled[k]) < threshold) q[k] = 0;
                threshold += 0.8f * static_cast<float>(z) / 64;
            }
        }
        // A limit of 64 or more keeps all coefficients and a limit of 0 clears even the DC value;
        // the lower bound keeps a negative limit from indexing before the array.
        for (std::int32_t k = std::max(classes[t].limit, 0); k < 64; ++k) q[k] = 0;
        // Equal coefficients of all blocks lie together, as DequantizeBlocks reads them: with 6
        // blocks, coefficient 2 of block 3 is byte 15.
        for (std::uint32_t k = 0; k < kBlockArea; ++k) bytes[k * blocks + n] = q[k];
    }
    if (quantiser.lapped) return;
    // The DC values of each set of four blocks become differences from the set's first.
    for (std::uint32_t first = 0; first + 3 < blocks; ++first) {
        // Half-resolution chroma blocks are no quarter 0 and so keep their plain DC value.
        if (layout.blocks[first].quarter != 0) continue;
        for (std::uint32_t n = first + 1; n < first + 4; ++n)
            bytes[n] = static_cast<std::int8_t>(static_cast<std::uint8_t>(bytes[n]) -
                                                static_cast<std::uint8_t>(bytes[first]));
    }
}

double RateControlScale(std::uint64_t estimate, std::int32_t minimum, std::int32_t maximum) {
    const double size = static_cast<double>(estimate);
    if (size < minimum)
        return size == 0 ? kLargestRateScale
                         : std::min(kLargestRateScale, std::pow(minimum / size, kRaiseExponent));
    // Twice the maximum gives 0.5 to the power 0.8, about 0.57.
    if (size > maximum) return std::max(kSmallestRateScale, std::pow(maximum / size, kLowerExponent));
    return 1.0;
}
