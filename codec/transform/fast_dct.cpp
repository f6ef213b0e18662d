/*
 * Computes the transforms by recursive halving down to a hand-written four-point case. Forward
 * folds its input into sums, which give the even outputs, and twiddled differences, which give the
 * odd outputs once OddRecurrence has run. Inverse recurses for the even coefficients but calls
 * Forward for the odd ones, then joins both by butterflies. Source and work area take turns as
 * scratch, so the order of the calls matters.
 */
#include "codec/transform/fast_dct.h"

#include <cassert>

#include "codec/transform/cosine_tables.h"

namespace {

// Four inputs of 1 give a = b = 2, hence y_0 = 2 and the rest 0; InverseBase4 turns that into four
// values of 2, which is N / 2 times the input.
void ForwardBase4(float* y, std::int32_t stride, const float* x, const CosineTables& c) {
    const float a = x[0] + x[3];
    const float b = x[1] + x[2];
    const float p = (x[0] - x[3]) * c.t[1][0];
    const float e = (x[1] - x[2]) * c.t[1][1];
    y[0] = (a + b) * 0.5f;
    y[2 * stride] = static_cast<float>((a - b) * c.c4);
    y[stride] = p + e;
    y[3 * stride] = static_cast<float>((p - e) * c.twoC4 - (p + e));
}

void InverseBase4(float* z, const float* y, std::int32_t stride, const CosineTables& c) {
    const float t = static_cast<float>(y[2 * stride] * c.c4);
    const float u = y[0];
    const float o = y[stride] * c.t[1][0];
    const float h = y[3 * stride] * c.t[1][1];
    const float g = static_cast<float>((o - h) * c.twoC4 - (h + o));
    z[0] = u + t + (h + o);
    z[1] = u - t + g;
    z[2] = u - t - g;
    z[3] = u + t - (h + o);
}

// o_0 = 2 o_0, o_k = 2 o_k - o_{k-1}: turns the half-size DCT of the twiddled differences into the
// odd outputs.
void OddRecurrence(float* o, std::int32_t stride, std::int32_t count) {
    // Runs upwards in place, because each step needs the finished o_{k-1}. Doubling the first term
    // cancels the 1/2 that Forward puts into y_0.
    o[0] = 2 * o[0];
    for (std::int32_t k = 1; k < count; ++k) o[k * stride] = 2 * o[k * stride] - o[(k - 1) * stride];
}

void Forward(float* y, std::int32_t stride, float* x, float* work, std::int32_t n, const CosineTables& c) {
    if (n == 2) {
        ForwardBase4(y, stride, x, c);
        return;
    }
    const std::int32_t half = 1 << (n - 1);
    float* sums = work;
    float* differences = work + half;
    for (std::int32_t l = 0; l < half; ++l) {
        sums[l] = x[l] + x[2 * half - 1 - l];
        differences[l] = x[l] - x[2 * half - 1 - l];
    }
    // x has been folded into work by now, so it is free as scratch for both halves. The doubled
    // stride puts these results at the even places.
    Forward(y, 2 * stride, sums, x, n - 1, c);
    const float* twiddle = c.t[n - 1];
    for (std::int32_t l = 0; l < half; ++l) differences[l] *= twiddle[l];
    Forward(y + stride, 2 * stride, differences, x, n - 1, c);
    OddRecurrence(y + stride, 2 * stride, half);
}

void Inverse(float* z, const float* y, std::int32_t stride, float* work, std::int32_t n,
             const CosineTables& c) {
    if (n == 2) {
        InverseBase4(z, y, stride, c);
        return;
    }
    const std::int32_t half = 1 << (n - 1);
    // The even half must finish before work is filled below, since it uses work too.
    Inverse(z, y, 2 * stride, work, n - 1, c);
    const float* twiddle = c.t[n - 1];
    for (std::int32_t m = 0; m < half; ++m) work[m] = y[(2 * m + 1) * stride] * twiddle[m];
    Forward(z + half, 1, work, work + half, n - 1, c);
    OddRecurrence(z + half, 1, half);
    // Output i and its mirror N - 1 - i are e_i + o_i and e_i - o_i. All four values are read
    // first because the results overwrite them: with half = 4 and i = 0, places 0, 3, 4 and 7 are
    // done together.
    for (std::int32_t i = 0; i < half / 2; ++i) {
        const std::int32_t j = half - 1 - i;
        const float ei = z[i], ej = z[j], oi = z[half + i], oj = z[half + j];
        z[i] = ei + oi;
        z[half + j] = ei - oi;
        z[j] = ej + oj;
        z[half + i] = ej - oj;
    }
}

}  // namespace

void FastDCTFPU(float* destination, std::int32_t stride, float* source, float* work, std::int32_t n) {
    if (n < 2) return;
    assert(n <= kMaxTransformDegree);
    Forward(destination, stride, source, work, n, GetCosineTables());
}

void FastInverseDCTFPU(float* destination, const float* source, std::int32_t stride, float* work,
                       std::int32_t n) {
    if (n < 2) return;
    assert(n <= kMaxTransformDegree);
    Inverse(destination, source, stride, work, n, GetCosineTables());
}

// One form for every processor: a vector form would change the last bit of rounding between
// machines, and the coded formats must decode alike everywhere.
void FastDCT(float* destination, std::int32_t stride, float* source, float* work, std::int32_t n) {
    FastDCTFPU(destination, stride, source, work, n);
}

void FastInverseDCT(float* destination, const float* source, std::int32_t stride, float* work,
                    std::int32_t n) {
    FastInverseDCTFPU(destination, source, stride, work, n);
}
