// The plain routine set: every result is computed in double precision and stored once as a float,
// as the floating-point unit's members do. Matrix rows keep their fourth float untouched.
#include <bit>
#include <cmath>
#include <cstring>

#include "render3d/math/vector_math_routines.h"
#include "render3d/math/vector_math_shared.h"

namespace {

using Row = double[3];

void Load(Row out, const float* v) {
    out[0] = v[0];
    out[1] = v[1];
    out[2] = v[2];
}
void Store(float* v, const Row in) {
    v[0] = static_cast<float>(in[0]);
    v[1] = static_cast<float>(in[1]);
    v[2] = static_cast<float>(in[2]);
}
bool AboveSmallest(double value) {
    return std::bit_cast<std::uint32_t>(static_cast<float>(value)) > kSmallestNormalBits;
}

void Vector3AddFPU(float* a, const float* b) {
    for (int i = 0; i < 3; ++i) a[i] = static_cast<float>(double{a[i]} + b[i]);
}
void Vector3SubtractFPU(float* a, const float* b) {
    for (int i = 0; i < 3; ++i) a[i] = static_cast<float>(double{a[i]} - b[i]);
}
void Vector3ScaleFPU(float* a, float s) {
    for (int i = 0; i < 3; ++i) a[i] = static_cast<float>(double{a[i]} * s);
}
void Vector3DivideFPU(float* a, float s) {
    for (int i = 0; i < 3; ++i) a[i] = static_cast<float>(double{a[i]} / s);
}
double Dot(const float* a, const float* b) {
    return double{a[0]} * b[0] + double{a[1]} * b[1] + double{a[2]} * b[2];
}
void Vector3LengthFPU(float* out, const float* v) {
    *out = static_cast<float>(std::sqrt(Dot(v, v)));
}
void Cross(Row out, const float* a, const float* b) {
    out[0] = double{a[1]} * b[2] - double{a[2]} * b[1];
    out[1] = double{a[2]} * b[0] - double{a[0]} * b[2];
    out[2] = double{a[0]} * b[1] - double{a[1]} * b[0];
}
void Vector3CrossFPU(float* a, const float* b) {
    Row r;
    Cross(r, a, b);
    Store(a, r);
}
void Vector3DotFPU(float* out, const float* a, const float* b) {
    *out = static_cast<float>(Dot(a, b));
}
void Vector3NormalizeFPU(float* v) {
    const double squared = Dot(v, v);
    if (!AboveSmallest(squared)) return;
    const double length = std::sqrt(squared);
    for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(v[i] / length);
}

void Matrix3AddFPU(float* a, const float* b) {
    for (int r = 0; r < 3; ++r) Vector3AddFPU(a + 4 * r, b + 4 * r);
}
void Matrix3SubtractFPU(float* a, const float* b) {
    for (int r = 0; r < 3; ++r) Vector3SubtractFPU(a + 4 * r, b + 4 * r);
}
void Matrix3ScaleFPU(float* a, float s) {
    for (int r = 0; r < 3; ++r) Vector3ScaleFPU(a + 4 * r, s);
}
double Determinant(const float* m) {
    Row c;
    Cross(c, m + 4, m + 8);
    return m[0] * c[0] + m[1] * c[1] + m[2] * c[2];
}
void Matrix3DeterminantFPU(float* out, const float* m) {
    *out = static_cast<float>(Determinant(m));
}
void Matrix3InverseFPU(float* d, const float* m) {
    // Column j of the inverse is the cross product of the two other rows over the determinant.
    const double det = Determinant(m);
    Row columns[3];
    Cross(columns[0], m + 4, m + 8);
    Cross(columns[1], m + 8, m);
    Cross(columns[2], m, m + 4);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) d[4 * r + c] = static_cast<float>(columns[c][r] / det);
}
// Every row's components (i, j) become (i c − j s, i s + j c).
void Revolve(float* m, int i, int j, double s, double c) {
    for (int r = 0; r < 3; ++r) {
        float* row = m + 4 * r;
        const double a = row[i];
        const double b = row[j];
        row[i] = static_cast<float>(a * c - b * s);
        row[j] = static_cast<float>(a * s + b * c);
    }
}
void Matrix3RevolveOnXFPU(float* m, float s, float c) {
    Revolve(m, 1, 2, s, c);
}
void Matrix3RevolveOnYFPU(float* m, float s, float c) {
    Revolve(m, 0, 2, s, c);
}
void Matrix3RevolveOnZFPU(float* m, float s, float c) {
    // (x, y) becomes (x c + y s, y c − x s): the turn of slot 15 with the sine negated.
    Revolve(m, 0, 1, -double{s}, c);
}
void Matrix3RevolveToDirectionFPU(float* m, const float* d) {
    const double h = std::sqrt(double{d[0]} * d[0] + double{d[2]} * d[2]);
    const double l = std::sqrt(Dot(d, d));
    if (AboveSmallest(l)) Revolve(m, 1, 2, static_cast<float>(-d[1] / l), static_cast<float>(h / l));
    if (AboveSmallest(h)) Revolve(m, 0, 2, static_cast<float>(-d[0] / h), static_cast<float>(d[2] / h));
}
void Matrix3RevolveFromDirectionFPU(float* m, const float* d) {
    const double h = std::sqrt(double{d[0]} * d[0] + double{d[2]} * d[2]);
    const double l = std::sqrt(Dot(d, d));
    if (AboveSmallest(h)) Revolve(m, 0, 2, static_cast<float>(d[0] / h), static_cast<float>(d[2] / h));
    if (AboveSmallest(l)) Revolve(m, 1, 2, static_cast<float>(d[1] / l), static_cast<float>(h / l));
}
void Matrix3MagnifyByVectorFPU(float* m, const float* v) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m[4 * r + c] = static_cast<float>(double{m[4 * r + c]} * v[c]);
}
// out = a·b over the 3 × 3 parts; out may be neither a nor b.
void Multiply(float* out, const float* a, const float* b) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[4 * r + c] = static_cast<float>(double{a[4 * r]} * b[c] + double{a[4 * r + 1]} * b[4 + c] +
                                                double{a[4 * r + 2]} * b[8 + c]);
}
void Matrix3PreMultiplyFPU(const float* a, float* b) {
    float left[12];
    float right[12];
    std::memcpy(left, a, sizeof left);
    std::memcpy(right, b, sizeof right);
    float product[12];
    Multiply(product, left, right);
    for (int r = 0; r < 3; ++r) std::memcpy(b + 4 * r, product + 4 * r, 12);
}
void Matrix3PostMultiplyFPU(float* a, const float* b) {
    float left[12];
    float right[12];
    std::memcpy(left, a, sizeof left);
    std::memcpy(right, b, sizeof right);
    float product[12];
    Multiply(product, left, right);
    for (int r = 0; r < 3; ++r) std::memcpy(a + 4 * r, product + 4 * r, 12);
}
void Matrix3TransformVectorFPU(const float* m, float* v) {
    const Row r = {Dot(m, v), Dot(m + 4, v), Dot(m + 8, v)};
    Store(v, r);
}
void Matrix3TransformVectorsFPU(const float* m, float* dst, const float* src, const float* offset,
                                std::uint32_t count) {
    Row add = {0, 0, 0};
    if (offset != nullptr) Load(add, offset);
    for (std::uint32_t i = 0; i < count; ++i) {
        const float* s = src + 4 * i;
        const Row r = {Dot(m, s) + add[0], Dot(m + 4, s) + add[1], Dot(m + 8, s) + add[2]};
        float* d = dst + 4 * i;
        Store(d, r);
        d[3] = 0;
    }
}
// Chooses per component by the ordered integer image of the float.
template <bool kMinimum>
void ArrayBound(float* out, const float* array, std::uint32_t count) {
    if (count == 0) return;
    std::int32_t best[3];
    for (int c = 0; c < 3; ++c) best[c] = OrderedFloatKey(array[c]);
    for (std::uint32_t i = 1; i < count; ++i)
        for (int c = 0; c < 3; ++c) {
            const std::int32_t key = OrderedFloatKey(array[4 * i + c]);
            if (kMinimum ? key < best[c] : key > best[c]) best[c] = key;
        }
    for (int c = 0; c < 3; ++c) out[c] = FloatFromOrderedKey(best[c]);
    out[3] = 0;
}
void Vector3ArrayMinimumFPU(float* out, const float* array, std::uint32_t count) {
    ArrayBound<true>(out, array, count);
}
void Vector3ArrayMaximumFPU(float* out, const float* array, std::uint32_t count) {
    ArrayBound<false>(out, array, count);
}

template <typename Routine>
VectorMathRoutine Slot(Routine routine) {
    return reinterpret_cast<VectorMathRoutine>(routine);
}

const VectorMathRoutine kPlainSet[kVectorMathSlotCount] = {
    Slot(Vector3NegateShared),
    Slot(Vector3AddFPU),
    Slot(Vector3SubtractFPU),
    Slot(Vector3ScaleFPU),
    Slot(Vector3DivideFPU),
    Slot(Vector3LengthFPU),
    Slot(Vector3CrossFPU),
    Slot(Vector3DotFPU),
    Slot(Vector3NormalizeFPU),
    Slot(Matrix3NegateShared),
    Slot(Matrix3AddFPU),
    Slot(Matrix3SubtractFPU),
    Slot(Matrix3ScaleFPU),
    Slot(Matrix3DeterminantFPU),
    Slot(Matrix3InverseFPU),
    Slot(Matrix3RevolveOnXFPU),
    Slot(Matrix3RevolveOnYFPU),
    Slot(Matrix3RevolveOnZFPU),
    Slot(Matrix3RevolveToDirectionFPU),
    Slot(Matrix3RevolveFromDirectionFPU),
    Slot(Matrix3MagnifyByVectorFPU),
    Slot(Matrix3PreMultiplyFPU),
    Slot(Matrix3PostMultiplyFPU),
    Slot(Matrix3TransformVectorFPU),
    Slot(Matrix3TransformVectorsFPU),
    Slot(Vector3ArrayMinimumFPU),
    Slot(Vector3ArrayMaximumFPU),
};

}  // namespace

const VectorMathRoutine* VectorMathPlainSet() {
    return kPlainSet;
}
