// The SSE routine set: packed single precision. Single vectors are read as 8 + 4 bytes and matrix
// rows with unaligned 16-byte loads, so nothing needs alignment; row arithmetic runs over all four
// floats of a row, and the inverse and the column scaling leave 0 in the fourth.
#include <immintrin.h>

#include "render3d/math/vector_math_routines.h"
#include "render3d/math/vector_math_shared.h"

namespace {

__m128 LoadVector(const float* v) {
    const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v)));
    return _mm_movelh_ps(xy, _mm_load_ss(v + 2));
}
void StoreVector(float* v, __m128 value) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(v), _mm_castps_si128(value));
    _mm_store_ss(v + 2, _mm_movehl_ps(value, value));
}
__m128 LoadRow(const float* m, int r) {
    return _mm_loadu_ps(m + 4 * r);
}
void StoreRow(float* m, int r, __m128 value) {
    _mm_storeu_ps(m + 4 * r, value);
}
// Sum of the three low lanes, in the low lane.
__m128 HorizontalSum3(__m128 v) {
    const __m128 y = _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    const __m128 z = _mm_movehl_ps(v, v);
    return _mm_add_ss(_mm_add_ss(v, y), z);
}
__m128 Dot(__m128 a, __m128 b) {
    return HorizontalSum3(_mm_mul_ps(a, b));
}
__m128 Cross(__m128 a, __m128 b) {
    const __m128 a1 = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 b1 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 a2 = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 b2 = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
    return _mm_sub_ps(_mm_mul_ps(a1, b2), _mm_mul_ps(a2, b1));
}
__m128 Splat(float s) {
    return _mm_set1_ps(s);
}

void Vector3AddSSE(float* a, const float* b) {
    StoreVector(a, _mm_add_ps(LoadVector(a), LoadVector(b)));
}
void Vector3SubtractSSE(float* a, const float* b) {
    StoreVector(a, _mm_sub_ps(LoadVector(a), LoadVector(b)));
}
void Vector3ScaleSSE(float* a, float s) {
    StoreVector(a, _mm_mul_ps(LoadVector(a), Splat(s)));
}
void Vector3DivideSSE(float* a, float s) {
    StoreVector(a, _mm_div_ps(LoadVector(a), Splat(s)));
}
void Vector3LengthSSE(float* out, const float* v) {
    const __m128 vector = LoadVector(v);
    _mm_store_ss(out, _mm_sqrt_ss(Dot(vector, vector)));
}
void Vector3CrossSSE(float* a, const float* b) {
    StoreVector(a, Cross(LoadVector(a), LoadVector(b)));
}
void Vector3DotSSE(float* out, const float* a, const float* b) {
    _mm_store_ss(out, Dot(LoadVector(a), LoadVector(b)));
}
void Vector3NormalizeSSE(float* v) {
    const __m128 vector = LoadVector(v);
    const __m128 squared = Dot(vector, vector);
    if (static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_castps_si128(squared))) <= kSmallestNormalBits)
        return;
    const __m128 length = _mm_sqrt_ss(squared);
    StoreVector(v, _mm_div_ps(vector, _mm_shuffle_ps(length, length, 0)));
}

void Matrix3AddSSE(float* a, const float* b) {
    for (int r = 0; r < 3; ++r) StoreRow(a, r, _mm_add_ps(LoadRow(a, r), LoadRow(b, r)));
}
void Matrix3SubtractSSE(float* a, const float* b) {
    for (int r = 0; r < 3; ++r) StoreRow(a, r, _mm_sub_ps(LoadRow(a, r), LoadRow(b, r)));
}
void Matrix3ScaleSSE(float* a, float s) {
    for (int r = 0; r < 3; ++r) StoreRow(a, r, _mm_mul_ps(LoadRow(a, r), Splat(s)));
}
void Matrix3DeterminantSSE(float* out, const float* m) {
    _mm_store_ss(out, Dot(LoadRow(m, 0), Cross(LoadRow(m, 1), LoadRow(m, 2))));
}
void Matrix3InverseSSE(float* d, const float* m) {
    const __m128 r0 = LoadRow(m, 0);
    const __m128 r1 = LoadRow(m, 1);
    const __m128 r2 = LoadRow(m, 2);
    __m128 c0 = Cross(r1, r2);
    __m128 c1 = Cross(r2, r0);
    __m128 c2 = Cross(r0, r1);
    __m128 c3 = _mm_setzero_ps();
    const __m128 det = Dot(r0, c0);
    // Column j of the inverse is the cross product of the other two rows: transpose them.
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    const __m128 divisor = _mm_shuffle_ps(det, det, 0);
    const __m128 keep = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    StoreRow(d, 0, _mm_and_ps(_mm_div_ps(c0, divisor), keep));
    StoreRow(d, 1, _mm_and_ps(_mm_div_ps(c1, divisor), keep));
    StoreRow(d, 2, _mm_and_ps(_mm_div_ps(c2, divisor), keep));
}
// Lane i of each row becomes i c − j s and lane j becomes i s + j c; other lanes stay.
template <int kI, int kJ>
void Revolve(float* m, float s, float c) {
    for (int r = 0; r < 3; ++r) {
        float* row = m + 4 * r;
        const __m128 pair = _mm_set_ps(0, 0, row[kJ], row[kI]);
        const __m128 swapped = _mm_shuffle_ps(pair, pair, _MM_SHUFFLE(3, 2, 0, 1));
        const __m128 result = _mm_add_ps(_mm_mul_ps(pair, _mm_set_ps(0, 0, c, c)),
                                         _mm_mul_ps(swapped, _mm_set_ps(0, 0, s, -s)));
        alignas(16) float out[4];
        _mm_store_ps(out, result);
        row[kI] = out[0];
        row[kJ] = out[1];
    }
}
void Matrix3RevolveOnXSSE(float* m, float s, float c) {
    Revolve<1, 2>(m, s, c);
}
void Matrix3RevolveOnYSSE(float* m, float s, float c) {
    Revolve<0, 2>(m, s, c);
}
void Matrix3RevolveOnZSSE(float* m, float s, float c) {
    Revolve<0, 1>(m, -s, c);
}
// h = |(dx, dz)| and l = |d|, in single precision.
void DirectionLengths(const float* d, float* h, float* l) {
    const __m128 v = LoadVector(d);
    const __m128 squares = _mm_mul_ps(v, v);
    const __m128 horizontal = _mm_add_ss(squares, _mm_movehl_ps(squares, squares));
    _mm_store_ss(h, _mm_sqrt_ss(horizontal));
    _mm_store_ss(l, _mm_sqrt_ss(HorizontalSum3(squares)));
}
bool AboveSmallest(float value) {
    return std::bit_cast<std::uint32_t>(value) > kSmallestNormalBits;
}
void Matrix3RevolveToDirectionSSE(float* m, const float* d) {
    float h;
    float l;
    DirectionLengths(d, &h, &l);
    if (AboveSmallest(l)) Revolve<1, 2>(m, -d[1] / l, h / l);
    if (AboveSmallest(h)) Revolve<0, 2>(m, -d[0] / h, d[2] / h);
}
void Matrix3RevolveFromDirectionSSE(float* m, const float* d) {
    float h;
    float l;
    DirectionLengths(d, &h, &l);
    if (AboveSmallest(h)) Revolve<0, 2>(m, d[0] / h, d[2] / h);
    if (AboveSmallest(l)) Revolve<1, 2>(m, d[1] / l, h / l);
}
void Matrix3MagnifyByVectorSSE(float* m, const float* v) {
    const __m128 scale = LoadVector(v);
    for (int r = 0; r < 3; ++r) StoreRow(m, r, _mm_mul_ps(LoadRow(m, r), scale));
}
// Row r of a·b: a[r][0] b0 + a[r][1] b1 + a[r][2] b2.
__m128 ProductRow(__m128 a, __m128 b0, __m128 b1, __m128 b2) {
    return _mm_add_ps(
        _mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(a, a, 0x00), b0), _mm_mul_ps(_mm_shuffle_ps(a, a, 0x55), b1)),
        _mm_mul_ps(_mm_shuffle_ps(a, a, 0xAA), b2));
}
void Multiply(float* out, const float* a, const float* b) {
    const __m128 a0 = LoadRow(a, 0), a1 = LoadRow(a, 1), a2 = LoadRow(a, 2);
    const __m128 b0 = LoadRow(b, 0), b1 = LoadRow(b, 1), b2 = LoadRow(b, 2);
    StoreRow(out, 0, ProductRow(a0, b0, b1, b2));
    StoreRow(out, 1, ProductRow(a1, b0, b1, b2));
    StoreRow(out, 2, ProductRow(a2, b0, b1, b2));
}
void Matrix3PreMultiplySSE(const float* a, float* b) {
    Multiply(b, a, b);
}
void Matrix3PostMultiplySSE(float* a, const float* b) {
    Multiply(a, a, b);
}
// The three row sums of m·v in the low lanes, the fourth 0.
__m128 Transform(__m128 r0, __m128 r1, __m128 r2, __m128 v) {
    __m128 p0 = _mm_mul_ps(r0, v), p1 = _mm_mul_ps(r1, v), p2 = _mm_mul_ps(r2, v), p3 = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
    return _mm_add_ps(_mm_add_ps(p0, p1), p2);
}
void Matrix3TransformVectorSSE(const float* m, float* v) {
    StoreVector(v, Transform(LoadRow(m, 0), LoadRow(m, 1), LoadRow(m, 2), LoadVector(v)));
}
void Matrix3TransformVectorsSSE(const float* m, float* dst, const float* src, const float* offset,
                                std::uint32_t count) {
    const __m128 r0 = LoadRow(m, 0), r1 = LoadRow(m, 1), r2 = LoadRow(m, 2);
    const __m128 add = offset != nullptr ? LoadVector(offset) : _mm_setzero_ps();
    const __m128 xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    // Non-temporal stores pay only for long arrays whose destination is aligned for them.
    const bool streaming = count > 32 && (reinterpret_cast<std::uintptr_t>(dst) & 15) == 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        _mm_prefetch(reinterpret_cast<const char*>(src + 4 * i) + 256, _MM_HINT_NTA);
        const __m128 v = _mm_and_ps(_mm_loadu_ps(src + 4 * i), xyz);
        const __m128 result = _mm_and_ps(_mm_add_ps(Transform(r0, r1, r2, v), add), xyz);
        if (streaming) {
            _mm_stream_ps(dst + 4 * i, result);
        } else {
            _mm_storeu_ps(dst + 4 * i, result);
        }
    }
    if (streaming) _mm_sfence();
}
template <bool kMinimum>
void ArrayBound(float* out, const float* array, std::uint32_t count) {
    if (count == 0) return;
    __m128 best = _mm_loadu_ps(array);
    for (std::uint32_t i = 1; i < count; ++i) {
        const __m128 v = _mm_loadu_ps(array + 4 * i);
        best = kMinimum ? _mm_min_ps(best, v) : _mm_max_ps(best, v);
    }
    StoreVector(out, best);
    out[3] = 0;
}
void Vector3ArrayMinimumSSE(float* out, const float* array, std::uint32_t count) {
    ArrayBound<true>(out, array, count);
}
void Vector3ArrayMaximumSSE(float* out, const float* array, std::uint32_t count) {
    ArrayBound<false>(out, array, count);
}

template <typename Routine>
VectorMathRoutine Slot(Routine routine) {
    return reinterpret_cast<VectorMathRoutine>(routine);
}

const VectorMathRoutine kSSESet[kVectorMathSlotCount] = {
    Slot(Vector3NegateShared),
    Slot(Vector3AddSSE),
    Slot(Vector3SubtractSSE),
    Slot(Vector3ScaleSSE),
    Slot(Vector3DivideSSE),
    Slot(Vector3LengthSSE),
    Slot(Vector3CrossSSE),
    Slot(Vector3DotSSE),
    Slot(Vector3NormalizeSSE),
    Slot(Matrix3NegateShared),
    Slot(Matrix3AddSSE),
    Slot(Matrix3SubtractSSE),
    Slot(Matrix3ScaleSSE),
    Slot(Matrix3DeterminantSSE),
    Slot(Matrix3InverseSSE),
    Slot(Matrix3RevolveOnXSSE),
    Slot(Matrix3RevolveOnYSSE),
    Slot(Matrix3RevolveOnZSSE),
    Slot(Matrix3RevolveToDirectionSSE),
    Slot(Matrix3RevolveFromDirectionSSE),
    Slot(Matrix3MagnifyByVectorSSE),
    Slot(Matrix3PreMultiplySSE),
    Slot(Matrix3PostMultiplySSE),
    Slot(Matrix3TransformVectorSSE),
    Slot(Matrix3TransformVectorsSSE),
    Slot(Vector3ArrayMinimumSSE),
    Slot(Vector3ArrayMaximumSSE),
};

}  // namespace

const VectorMathRoutine* VectorMathSSESet() {
    return kSSESet;
}
