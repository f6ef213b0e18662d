// The lapped stages eight lanes at a time: the rotations multiply 16-bit pairs into exact 32-bit
// sums, and every result wraps to 16 bits as in the plain form. The stages along the rows work
// on the transposed block and left state.
#include <emmintrin.h>

#include "codec/lossy/block_reconstruction.h"
#include "codec/lossy/lossy_basis.h"

namespace {

__m128i Load(const std::int16_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
void Store(std::int16_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

void Transpose(__m128i* rows) {
    const __m128i a0 = _mm_unpacklo_epi16(rows[0], rows[1]), a1 = _mm_unpackhi_epi16(rows[0], rows[1]);
    const __m128i a2 = _mm_unpacklo_epi16(rows[2], rows[3]), a3 = _mm_unpackhi_epi16(rows[2], rows[3]);
    const __m128i a4 = _mm_unpacklo_epi16(rows[4], rows[5]), a5 = _mm_unpackhi_epi16(rows[4], rows[5]);
    const __m128i a6 = _mm_unpacklo_epi16(rows[6], rows[7]), a7 = _mm_unpackhi_epi16(rows[6], rows[7]);
    const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
    const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
    const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
    const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
    rows[0] = _mm_unpacklo_epi64(b0, b4);
    rows[1] = _mm_unpackhi_epi64(b0, b4);
    rows[2] = _mm_unpacklo_epi64(b1, b5);
    rows[3] = _mm_unpackhi_epi64(b1, b5);
    rows[4] = _mm_unpacklo_epi64(b2, b6);
    rows[5] = _mm_unpackhi_epi64(b2, b6);
    rows[6] = _mm_unpacklo_epi64(b3, b7);
    rows[7] = _mm_unpackhi_epi64(b3, b7);
}

// A pair of 16-bit factors (for the first and second value of each pair) in every 32-bit lane.
__m128i Factors(std::int32_t first, std::int32_t second) {
    return _mm_set1_epi32(
        static_cast<std::int32_t>(static_cast<std::uint16_t>(first) |
                                  (static_cast<std::uint32_t>(static_cast<std::uint16_t>(second)) << 16)));
}

// (x * first + y * second) >> shift per lane, wrapped to 16 bits.
__m128i Rotate(__m128i x, __m128i y, __m128i factors, int shift) {
    const __m128i count = _mm_cvtsi32_si128(shift);
    const auto half = [&](__m128i pairs) {
        const __m128i sums = _mm_sra_epi32(_mm_madd_epi16(pairs, factors), count);
        // The low 16 bits, sign-extended, so that the pack keeps them as they are.
        return _mm_srai_epi32(_mm_slli_epi32(sums, 16), 16);
    };
    return _mm_packs_epi32(half(_mm_unpacklo_epi16(x, y)), half(_mm_unpackhi_epi16(x, y)));
}

struct RotationShifts {
    int preShift, t, seven, u, five, oneThree;
};

// The rotations of lines 1, 3, 5 and 7 (vectors of eight lanes).
void RotateLines(__m128i* lines, const RotationShifts& s) {
    const __m128i a1 = lines[1], a3 = lines[3], a5 = lines[5], a7 = lines[7];
    const __m128i t = Rotate(a5, a7, Factors(kLappedCosine[0], kLappedSine[0]), s.t);
    lines[7] = Rotate(a5, a7, Factors(-kLappedSine[0], kLappedCosine[0]), s.seven);
    const __m128i b3 = _mm_slli_epi16(a3, s.preShift);
    const __m128i u = Rotate(b3, t, Factors(kLappedCosine[1], kLappedSine[1]), s.u);
    lines[5] = Rotate(b3, t, Factors(-kLappedSine[1], kLappedCosine[1]), s.five);
    const __m128i b1 = _mm_slli_epi16(a1, s.preShift);
    lines[1] = Rotate(b1, u, Factors(kLappedCosine[2], kLappedSine[2]), s.oneThree);
    lines[3] = Rotate(b1, u, Factors(-kLappedSine[2], kLappedCosine[2]), s.oneThree);
}

}  // namespace

void InverseLappedStagesSSE2(std::int16_t* block, std::int16_t* leftState, std::int16_t* upperState) {
    static constexpr RotationShifts kVertical = {4, 11, 13, 15, 17, 17};
    static constexpr RotationShifts kHorizontal = {0, 15, 15, 15, 15, 15};
    __m128i rows[8];
    for (int r = 0; r < 8; ++r) rows[r] = Load(block + 8 * r);
    RotateLines(rows, kVertical);
    for (int k = 0; k < 4; ++k) {
        const __m128i e = _mm_slli_epi16(rows[2 * k], 2), o = rows[2 * k + 1];
        const __m128i p = Load(upperState + 16 * k);
        const __m128i d = _mm_sub_epi16(e, o);
        Store(upperState + 16 * k, _mm_add_epi16(e, o));
        Store(upperState + 16 * k + 8, d);
        rows[2 * k] = _mm_add_epi16(p, d);
        rows[2 * k + 1] = _mm_sub_epi16(p, d);
    }
    // Along the rows: columns become lines, and so do the left state's.
    Transpose(rows);
    RotateLines(rows, kHorizontal);
    __m128i state[8];
    for (int r = 0; r < 8; ++r) state[r] = Load(leftState + 8 * r);
    Transpose(state);
    for (int k = 0; k < 4; ++k) {
        const __m128i a = rows[2 * k], b = rows[2 * k + 1], p = state[2 * k];
        const __m128i d = _mm_sub_epi16(a, b);
        state[2 * k] = _mm_add_epi16(a, b);
        state[2 * k + 1] = d;
        rows[2 * k] = _mm_srai_epi16(_mm_add_epi16(p, d), 1);
        rows[2 * k + 1] = _mm_srai_epi16(_mm_sub_epi16(p, d), 1);
    }
    Transpose(state);
    Transpose(rows);
    for (int r = 0; r < 8; ++r) {
        Store(leftState + 8 * r, state[r]);
        Store(block + 8 * r, rows[r]);
    }
}
