#include "codec/transform/block_transforms.h"

#include "codec/transform/fast_dct.h"

namespace {

// The (sine, cosine) pairs of the lapped transform's rotations.
constexpr float kLappedRotations[3][2] = {
    {0.73451f, 0.678598f}, {0.887443f, 0.460917f}, {0.970269f, 0.24203f}};

// Rotates (x[0], x[2s]), (x[2s], x[4s]), (x[4s], x[6s]) of the odd elements starting at x.
void RotateOdd(float* x, std::int32_t stride) {
    for (int r = 0; r < 3; ++r) {
        float& a = x[(2 * r) * stride];
        float& b = x[(2 * r + 2) * stride];
        const float s = kLappedRotations[r][0], c = kLappedRotations[r][1];
        const float na = a * c - b * s;
        const float nb = a * s + b * c;
        a = na;
        b = nb;
    }
}

// The butterfly of one pair of elements a = x[0], b = x[step] with the state pair kept for the
// neighbour: the state receives (a + b, a - b), the pair the average with the old difference.
void LappedPair(float* x, std::int32_t step, float* state, std::int32_t stateStep) {
    const float a = x[0], b = x[step];
    const float s = a + b;
    const float old = state[stateStep];
    state[0] = s;
    state[stateStep] = a - b;
    x[0] = (old + s) * 0.5f;
    x[step] = (s - old) * 0.5f;
}

// From (blue, green, red) to (p, q, s); the decoder's inverse is blue = p + 7/4 q,
// green = p - 3/8 q - 3/4 s, red = p + 3/2 s.
constexpr double kColourMatrix[3][3] = {
    {1.0 / 8, 7.0 / 12, 7.0 / 24}, {1.0 / 2, -1.0 / 3, -1.0 / 6}, {-1.0 / 12, -7.0 / 18, 17.0 / 36}};

}  // namespace

void FastDCT8x8(float* block) {
    float row[8], work[8];
    for (int r = 0; r < 8; ++r) {
        for (int i = 0; i < 8; ++i) row[i] = block[r * 8 + i];
        FastDCT(block + r * 8, 1, row, work, 3);
    }
    for (int c = 0; c < 8; ++c) {
        for (int i = 0; i < 8; ++i) row[i] = block[i * 8 + c];
        FastDCT(block + c, 8, row, work, 3);
    }
}

void FastInverseDCT8x8(float* block) {
    float column[8], work[8];
    for (int c = 0; c < 8; ++c) {
        FastInverseDCT(column, block + c, 8, work, 3);
        for (int i = 0; i < 8; ++i) block[i * 8 + c] = column[i];
    }
    for (int r = 0; r < 8; ++r) {
        FastInverseDCT(column, block + r * 8, 1, work, 3);
        for (int i = 0; i < 8; ++i) block[r * 8 + i] = column[i];
    }
}

void LappedTransform8x8(float* block, float* horizontalState, float* verticalState) {
    FastDCT8x8(block);
    for (int r = 0; r < 8; ++r) {
        float* row = block + r * 8;
        for (int k = 0; k < 8; k += 2) LappedPair(row + k, 1, horizontalState + r * 8 + k, 1);
        RotateOdd(row + 1, 1);
    }
    for (int m = 0; m < 4; ++m) {
        for (int c = 0; c < 8; ++c) LappedPair(block + 2 * m * 8 + c, 8, verticalState + 2 * m * 8 + c, 8);
    }
    for (int c = 0; c < 8; ++c) RotateOdd(block + 8 + c, 8);
}

void TransformColorPlanes(float* plane1, float* plane2, float* plane3, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        const double b = plane1[i], g = plane2[i], r = plane3[i];
        plane1[i] =
            static_cast<float>(b * kColourMatrix[0][0] + g * kColourMatrix[0][1] + r * kColourMatrix[0][2]);
        plane2[i] =
            static_cast<float>(b * kColourMatrix[1][0] + g * kColourMatrix[1][1] + r * kColourMatrix[1][2]);
        plane3[i] =
            static_cast<float>(b * kColourMatrix[2][0] + g * kColourMatrix[2][1] + r * kColourMatrix[2][2]);
    }
}
