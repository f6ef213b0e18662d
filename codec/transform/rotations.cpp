/*
 * Builds and applies ladders of plane rotations, in which each rotation hands its second result on
 * to the next. A level runs ladders over groups of eight elements, and the last element of each
 * group goes on to the next level, whose stride is 8 times larger. CreateRotationTable lays out
 * the angles in the order in which RotateStagesForward reads them, and RotateStagesInverse walks
 * the same stages from the end. The pair functions below are independent of the table.
 */
#include "codec/transform/rotations.h"

#include <cassert>
#include <cmath>

namespace {

constexpr int kPairsPerLevel = 7;
constexpr int kFloatsPerLevel = 16;
constexpr int kMaxLevels = 8;  // 7 pairs in 56 bytes of a 64-byte level
// The angle step uses this truncated value of pi, so tables match those of every other coder.
constexpr double kTruncatedPi = 3.141592653589;

inline void Rotate(float& p, float& q, float s, float c) {
    const float np = p * c - q * s;
    const float nq = q * c + p * s;
    p = np;
    q = nq;
}

// Rotate with the sign of s turned, which undoes it up to rounding because s^2 + c^2 = 1.
inline void RotateBack(float& p, float& q, float s, float c) {
    const float np = p * c + q * s;
    const float nq = q * c - p * s;
    p = np;
    q = nq;
}

}  // namespace

// One level, plus one for each full factor of 8 in 2^(n-1): n = 8 goes from 128 to 16 to 2, so 3
// levels.
std::int32_t GetRotationLevelCount(std::int32_t n) {
    std::int32_t b = (1 << n) / 2;
    std::int32_t levels = 1;
    while (b >= 8) {
        b /= 8;
        ++levels;
    }
    return levels;
}

bool CreateRotationTable(std::int32_t n, VHeapBlock<float>* table) {
    const std::int32_t size = 1 << n;
    const std::int32_t levels = GetRotationLevelCount(n);
    if (!table->Reserve(static_cast<std::size_t>(levels) * kFloatsPerLevel)) return false;
    // The loop below may stop before the last level, and the last two floats of a level hold no
    // pair; these stay 0. For n = 4 only the first of two levels is filled.
    for (std::size_t i = 0; i < table->GetCount(); ++i) (*table)[i] = 0;
    const double d = kTruncatedPi / (2.0 * size);
    std::int32_t level = 0;
    for (std::int64_t e = 2; e < size && level < levels; e *= 8, ++level) {
        float* pairs = table->Get() + level * kFloatsPerLevel;
        for (int i = 0; i < kPairsPerLevel; ++i) {
            double g = 0, h = 1;
            // h is what the earlier rotations of this level carry over from the samples cos(d * e
            // * j). It is rebuilt from the rounded floats in the table, so the pairs must be made
            // in rising order.
            for (int j = 0; j < i; ++j) {
                g += static_cast<double>(e);
                h = std::cos(d * g) * pairs[2 * j + 1] + pairs[2 * j] * h;
            }
            // With this angle, Rotate on (h, next cosine) leaves 0 in the first place and the
            // combined length in the second, which becomes the next h.
            const double angle = std::atan2(h, std::cos(d * (g + static_cast<double>(e))));
            pairs[2 * i] = static_cast<float>(std::sin(angle));
            pairs[2 * i + 1] = static_cast<float>(std::cos(angle));
        }
    }
    return true;
}

// The table must have been made for the same n, since its angles depend on it.
void RotateStagesForward(float* x, const float* table, std::int32_t n) {
    assert(n >= 4);
    std::int32_t b = 2, k0 = 1, groups = (1 << n) / 16;
    const float* pairs = table;
    for (;;) {
        for (std::int32_t g = 0; g < groups; ++g) {
            float* base = x + k0 + g * 8 * b;
            for (int j = 0; j < kPairsPerLevel; ++j)
                Rotate(base[j * b], base[(j + 1) * b], pairs[2 * j], pairs[2 * j + 1]);
        }
        // Moves to the last element of each group. For n = 8 the places 15, 31 and so on to 255
        // form the next level, with b = 16.
        k0 += 7 * b;
        b *= 8;
        pairs += kFloatsPerLevel;
        if (groups <= 8) break;
        groups /= 8;
    }
    // At most 8 elements are left, so the 7 pairs of one level suffice. For n = 4 one is left and
    // nothing is rotated.
    for (std::int32_t i = 0; i + 1 < groups; ++i)
        Rotate(x[k0 + i * b], x[k0 + (i + 1) * b], pairs[2 * i], pairs[2 * i + 1]);
}

void RotateStagesInverse(float* x, const float* table, std::int32_t n) {
    assert(n >= 4);
    // The stages of the forward walk, kept to undo them from the last.
    struct Stage {
        std::int32_t b, k0, groups;
    };
    Stage stages[kMaxLevels];
    std::int32_t levels = 0, b = 2, k0 = 1, groups = (1 << n) / 16;
    for (;;) {
        stages[levels++] = {b, k0, groups};
        k0 += 7 * b;
        b *= 8;
        if (groups <= 8) break;
        groups /= 8;
    }
    // The leftover rotations ran last, with the pairs that follow the full levels, so they are
    // undone first.
    const float* pairs = table + levels * kFloatsPerLevel;
    for (std::int32_t i = groups - 2; i >= 0; --i)
        RotateBack(x[k0 + i * b], x[k0 + (i + 1) * b], pairs[2 * i], pairs[2 * i + 1]);
    while (levels > 0) {
        const Stage& stage = stages[--levels];
        pairs -= kFloatsPerLevel;
        for (std::int32_t g = stage.groups - 1; g >= 0; --g) {
            float* base = x + stage.k0 + g * 8 * stage.b;
            for (int j = kPairsPerLevel - 1; j >= 0; --j)
                RotateBack(base[j * stage.b], base[(j + 1) * stage.b], pairs[2 * j], pairs[2 * j + 1]);
        }
    }
}

void RotatePairs(float* p, float* q, float sine, float cosine, std::int32_t stride, std::int32_t count) {
    for (std::int32_t t = 0; t < count; ++t) {
        const float a = p[t * stride], b = q[t * stride];
        p[t * stride] = a * cosine - b * sine;
        q[t * stride] = a * sine + b * cosine;
    }
}

// n must be at least 1. SumDiffPairsHalf undoes this: (5, 3) becomes (8, 2) and then (5, 3) again.
void SumDiffPairs(float* x, std::int32_t n) {
    for (std::int32_t i = 0; i < (1 << n); i += 2) {
        const float a = x[i], b = x[i + 1];
        x[i] = a + b;
        x[i + 1] = a - b;
    }
}

void SumDiffPairsHalf(float* x, std::int32_t n) {
    for (std::int32_t i = 0; i < (1 << n); i += 2) {
        const float a = x[i], b = x[i + 1];
        x[i] = (a + b) * 0.5f;
        x[i + 1] = (a - b) * 0.5f;
    }
}

// Reads the even places of x and the odd places of y. out may be y but not x, since x[i] is read
// again after out[i] is written.
void InterleaveSumDiff(float* out, const float* x, const float* y, std::int32_t n) {
    for (std::int32_t i = 0; i < (1 << n); i += 2) {
        out[i] = x[i] + y[i + 1];
        out[i + 1] = x[i] - y[i + 1];
    }
}

void InterleaveSumDiffHalf(float* out, const float* y, const float* x, std::int32_t n) {
    for (std::int32_t i = 0; i < (1 << n); i += 2) {
        out[i] = (x[i] + y[i + 1]) * 0.5f;
        out[i + 1] = (x[i] - y[i + 1]) * 0.5f;
    }
}
