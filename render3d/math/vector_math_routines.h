// Typed calls through the process-wide vector-math table, and the two routine sets behind it: the
// plain set (scalar arithmetic in double precision, one float store per result) and the SSE set
// (packed single precision). Vectors are three floats read and written as 12 bytes; in arrays
// they lie 16 bytes apart. Matrices are three rows of four floats applied to column vectors.
#pragma once
#include <cstdint>

#include "foundation/system/vector_math.h"

// The signature of each slot.
using Vector3UnaryRoutine = void (*)(float* v);
using Vector3BinaryRoutine = void (*)(float* a, const float* b);
using Vector3ScalarRoutine = void (*)(float* a, float s);
using Vector3LengthRoutine = void (*)(float* out, const float* v);
using Vector3DotRoutine = void (*)(float* out, const float* a, const float* b);
using Matrix3UnaryRoutine = void (*)(float* m);
using Matrix3BinaryRoutine = void (*)(float* a, const float* b);
using Matrix3ScalarRoutine = void (*)(float* a, float s);
using Matrix3DeterminantRoutine = void (*)(float* out, const float* m);
using Matrix3InverseRoutine = void (*)(float* d, const float* m);
using Matrix3RevolveRoutine = void (*)(float* m, float sine, float cosine);
using Matrix3DirectionRoutine = void (*)(float* m, const float* direction);
using Matrix3PreMultiplyRoutine = void (*)(const float* a, float* b);
using Matrix3TransformVectorRoutine = void (*)(const float* m, float* v);
using Matrix3TransformVectorsRoutine = void (*)(const float* m, float* dst, const float* src,
                                                const float* offset, std::uint32_t count);
using Vector3ArrayBoundRoutine = void (*)(float* out, const float* array, std::uint32_t count);

// The two sets in slot order (kVectorMathSlotCount routines each).
const VectorMathRoutine* VectorMathPlainSet();
const VectorMathRoutine* VectorMathSSESet();
// Registers both sets with the foundation (once) and fills the table for the processor flags.
void InitializeVectorMathRoutines();

template <typename Routine>
inline Routine VectorMathAt(VectorMathSlot slot) {
    return reinterpret_cast<Routine>(VectorMathTable[slot]);
}

inline void Vector3Negate(float* v) {
    VectorMathAt<Vector3UnaryRoutine>(kVector3Negate)(v);
}
inline void Vector3Add(float* a, const float* b) {
    VectorMathAt<Vector3BinaryRoutine>(kVector3Add)(a, b);
}
inline void Vector3Subtract(float* a, const float* b) {
    VectorMathAt<Vector3BinaryRoutine>(kVector3Subtract)(a, b);
}
inline void Vector3Scale(float* a, float s) {
    VectorMathAt<Vector3ScalarRoutine>(kVector3Scale)(a, s);
}
inline void Vector3Divide(float* a, float s) {
    VectorMathAt<Vector3ScalarRoutine>(kVector3Divide)(a, s);
}
inline void Vector3Length(float* out, const float* v) {
    VectorMathAt<Vector3LengthRoutine>(kVector3Length)(out, v);
}
inline void Vector3Cross(float* a, const float* b) {
    VectorMathAt<Vector3BinaryRoutine>(kVector3Cross)(a, b);
}
inline void Vector3Dot(float* out, const float* a, const float* b) {
    VectorMathAt<Vector3DotRoutine>(kVector3Dot)(out, a, b);
}
inline void Vector3Normalize(float* v) {
    VectorMathAt<Vector3UnaryRoutine>(kVector3Normalize)(v);
}
inline void Matrix3Negate(float* m) {
    VectorMathAt<Matrix3UnaryRoutine>(kMatrix3Negate)(m);
}
inline void Matrix3Add(float* a, const float* b) {
    VectorMathAt<Matrix3BinaryRoutine>(kMatrix3Add)(a, b);
}
inline void Matrix3Subtract(float* a, const float* b) {
    VectorMathAt<Matrix3BinaryRoutine>(kMatrix3Subtract)(a, b);
}
inline void Matrix3Scale(float* a, float s) {
    VectorMathAt<Matrix3ScalarRoutine>(kMatrix3Scale)(a, s);
}
inline void Matrix3Determinant(float* out, const float* m) {
    VectorMathAt<Matrix3DeterminantRoutine>(kMatrix3Determinant)(out, m);
}
inline void Matrix3Inverse(float* d, const float* m) {
    VectorMathAt<Matrix3InverseRoutine>(kMatrix3Inverse)(d, m);
}
inline void Matrix3RevolveOnX(float* m, float sine, float cosine) {
    VectorMathAt<Matrix3RevolveRoutine>(kMatrix3RevolveOnX)(m, sine, cosine);
}
inline void Matrix3RevolveOnY(float* m, float sine, float cosine) {
    VectorMathAt<Matrix3RevolveRoutine>(kMatrix3RevolveOnY)(m, sine, cosine);
}
inline void Matrix3RevolveOnZ(float* m, float sine, float cosine) {
    VectorMathAt<Matrix3RevolveRoutine>(kMatrix3RevolveOnZ)(m, sine, cosine);
}
inline void Matrix3RevolveToDirection(float* m, const float* direction) {
    VectorMathAt<Matrix3DirectionRoutine>(kMatrix3RevolveToDirection)(m, direction);
}
inline void Matrix3RevolveFromDirection(float* m, const float* direction) {
    VectorMathAt<Matrix3DirectionRoutine>(kMatrix3RevolveFromDirection)(m, direction);
}
inline void Matrix3MagnifyByVector(float* m, const float* v) {
    VectorMathAt<Matrix3BinaryRoutine>(kMatrix3MagnifyByVector)(m, v);
}
inline void Matrix3PreMultiply(const float* a, float* b) {
    VectorMathAt<Matrix3PreMultiplyRoutine>(kMatrix3PreMultiply)(a, b);
}
inline void Matrix3PostMultiply(float* a, const float* b) {
    VectorMathAt<Matrix3BinaryRoutine>(kMatrix3PostMultiply)(a, b);
}
inline void Matrix3TransformVector(const float* m, float* v) {
    VectorMathAt<Matrix3TransformVectorRoutine>(kMatrix3TransformVector)(m, v);
}
inline void Matrix3TransformVectors(const float* m, float* dst, const float* src, const float* offset,
                                    std::uint32_t count) {
    VectorMathAt<Matrix3TransformVectorsRoutine>(kMatrix3TransformVectors)(m, dst, src, offset, count);
}
inline void Vector3ArrayMinimum(float* out, const float* array, std::uint32_t count) {
    VectorMathAt<Vector3ArrayBoundRoutine>(kVector3ArrayMinimum)(out, array, count);
}
inline void Vector3ArrayMaximum(float* out, const float* array, std::uint32_t count) {
    VectorMathAt<Vector3ArrayBoundRoutine>(kVector3ArrayMaximum)(out, array, count);
}

// A length or squared length at or below the smallest normal float counts as zero; the test is
// made on the bit pattern, as an unsigned integer.
constexpr std::uint32_t kSmallestNormalBits = 0x00800000;
