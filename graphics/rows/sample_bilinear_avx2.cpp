// Bilinear sampling of 32-bit sources composed straight into a 32-bit destination row by the copy,
// over and faded stores in one pass, eight pixels at a time: the bytes of the SSE2 routines of the
// same name, by the same steps on twice the width. Only this file is built for AVX2; a transfer
// picks these routines only while the processor flags have the AVX2 bit.
//
// Each 256-bit register holds two 128-bit parts that the byte and word instructions treat apart:
// a register of neighbours holds pixels 0, 1 | 4, 5 or 2, 3 | 6, 7, so that packing the two gives
// pixels 0 … 3 | 4 … 7 in order. Rows shorter than eight pixels, and sources one pixel wide or
// without a pitch, go to the SSE2 routine.
#include <immintrin.h>

#include <cstdint>

#include "graphics/rows/bilinear_groups.h"
#include "graphics/rows/pixel_lanes.h"
#include "graphics/rows/transfer_rows.h"

namespace {

// The AVX2 lane instructions of the shared pixel arithmetic.
struct Lanes256 {
    using V = __m256i;
    static V Zero() { return _mm256_setzero_si256(); }
    static V Set32(std::uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
    static V Set16(std::int16_t v) { return _mm256_set1_epi16(v); }
    static V And(V a, V b) { return _mm256_and_si256(a, b); }
    static V AndNot(V a, V b) { return _mm256_andnot_si256(a, b); }
    static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
    static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V Subtract16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V AddSaturated8(V a, V b) { return _mm256_adds_epu8(a, b); }
    static V Multiply16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V MultiplyHigh16(V a, V b) { return _mm256_mulhi_epi16(a, b); }
    static V ShiftLeft16(V a, int n) { return _mm256_slli_epi16(a, n); }
    static V ShiftRight16(V a, int n) { return _mm256_srli_epi16(a, n); }
    static V ShiftRight32(V a, int n) { return _mm256_srli_epi32(a, n); }
    static V UnpackLow8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    static V UnpackHigh8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
    static V UnpackLow16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    static V UnpackLow32(V a, V b) { return _mm256_unpacklo_epi32(a, b); }
    static V UnpackHigh32(V a, V b) { return _mm256_unpackhi_epi32(a, b); }
    static V PackUnsigned16(V a, V b) { return _mm256_packus_epi16(a, b); }
    static V PackSigned32(V a, V b) { return _mm256_packs_epi32(a, b); }
    template <int M>
    static V ShuffleLow16(V a) {
        return _mm256_shufflelo_epi16(a, M);
    }
    template <int M>
    static V ShuffleHigh16(V a) {
        return _mm256_shufflehi_epi16(a, M);
    }
    template <int A, int B, int C, int D>
    static V Shuffle32(V a) {
        return _mm256_shuffle_epi32(a, _MM_SHUFFLE(A, B, C, D));
    }
};

// The left and right neighbours of sorted pairs blended by the weights f.
__m256i LerpPairs(__m256i sorted, __m256i f) {
    const __m256i zero = _mm256_setzero_si256();
    return Lerp<Lanes256>(_mm256_unpacklo_epi8(sorted, zero), _mm256_unpackhi_epi8(sorted, zero), f);
}

// Whether the sampler below can read the source: at least two columns, and every row a pitch on
// from the first, each pixel's place from the first row within 32 bits.
bool Readable(const TransferRowState& s) {
    const std::int64_t span =
        (std::int64_t{s.sourceHeight} - 1) * (s.sourcePitch < 0 ? -s.sourcePitch : s.sourcePitch);
    return s.sourceWidth >= 2 && s.sourcePitch != 0 && span + 4 * std::int64_t{s.sourceWidth} <= INT32_MAX;
}

class Sampler {
public:
    explicit Sampler(const TransferRowState& s)
        : first_(reinterpret_cast<const long long*>(s.sourceRows[0])),
          du_(static_cast<std::uint32_t>(s.du)),
          dv_(static_cast<std::uint32_t>(s.dv)),
          pitch_(_mm256_set1_epi32(static_cast<int>(s.sourcePitch))),
          fill_(_mm256_set1_epi32(static_cast<int>(s.alphaFill))),
          acrossSteps_(Steps(du_)),
          downSteps_(Steps(dv_)),
          lastPairColumn_(_mm256_set1_epi32(s.sourceWidth - 2)),
          lastRow_(_mm256_set1_epi32(s.sourceHeight - 1)) {}

    // Eight pixels from (u, v) on. Each neighbour pair is gathered from the nearest column inside
    // where a pair starts and from rows clamped as the reference clamps them.
    __m256i Sample(std::uint32_t u, std::uint32_t v) const {
        const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1);
        const __m256i across = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(u)), acrossSteps_);
        const __m256i down = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(v)), downSteps_);
        const __m256i columns = _mm256_srai_epi32(across, 16), rows = _mm256_srai_epi32(down, 16);
        const __m256i x =
            _mm256_slli_epi32(_mm256_min_epi32(_mm256_max_epi32(columns, zero), lastPairColumn_), 2);
        const __m256i upper = _mm256_min_epi32(_mm256_max_epi32(rows, zero), lastRow_);
        const __m256i lower = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(rows, one), zero), lastRow_);
        // Places in the order of the neighbour registers: pixels 0, 1, 4, 5 then 2, 3, 6, 7.
        const __m256i order = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
        const __m256i top =
            _mm256_permutevar8x32_epi32(_mm256_add_epi32(_mm256_mullo_epi32(upper, pitch_), x), order);
        const __m256i bottom =
            _mm256_permutevar8x32_epi32(_mm256_add_epi32(_mm256_mullo_epi32(lower, pitch_), x), order);
        const __m256i before = _mm256_srai_epi32(across, 31);
        const __m256i after = _mm256_cmpgt_epi32(columns, lastPairColumn_);
        const __m256i doubledA = _mm256_unpacklo_epi32(after, before);
        const __m256i doubledB = _mm256_unpackhi_epi32(after, before);
        __m256i fxA, fxB, fyA, fyB;
        Weights<Lanes256>(across, fxA, fxB);
        Weights<Lanes256>(down, fyA, fyB);
        const __m256i pixelsA =
            Lerp<Lanes256>(LerpPairs(Gather(_mm256_castsi256_si128(top), doubledA), fxA),
                           LerpPairs(Gather(_mm256_castsi256_si128(bottom), doubledA), fxA), fyA);
        const __m256i pixelsB =
            Lerp<Lanes256>(LerpPairs(Gather(_mm256_extracti128_si256(top, 1), doubledB), fxB),
                           LerpPairs(Gather(_mm256_extracti128_si256(bottom, 1), doubledB), fxB), fyB);
        return _mm256_or_si256(_mm256_packus_epi16(pixelsA, pixelsB), fill_);
    }

    std::uint32_t du() const { return du_; }
    std::uint32_t dv() const { return dv_; }

private:
    static __m256i Steps(std::uint32_t step) {
        return _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int>(step)),
                                  _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    }

    // The pixel at each of four places and its right neighbour, sorted.
    __m256i Gather(__m128i places, __m256i doubled) const {
        return SortPairs<Lanes256>(_mm256_i32gather_epi64(first_, places, 1), doubled);
    }

    const long long* first_;  // the first row
    std::uint32_t du_, dv_;
    __m256i pitch_;
    __m256i fill_;
    __m256i acrossSteps_, downSteps_;
    __m256i lastPairColumn_;  // the last column at which a pair starts
    __m256i lastRow_;
};

// Runs the row eight pixels at a time: compose(eight destination pixels, eight sampled pixels)
// gives the eight to store. Short rows and sources the sampler cannot read go to the SSE2 routine
// `narrow`.
template <typename Compose>
void SampleRow(TransferRowState& s, std::uint8_t* d, std::int32_t count, SampleStoreRow narrow,
               Compose compose) {
    if (count < 8 || !Readable(s)) {
        narrow(s, d, count);
        return;
    }
    const Sampler sampler(s);
    const auto n = static_cast<std::uint32_t>(count);
    std::uint32_t u, v;
    BilinearPlaces<8>::Pass(s, n, u, v);
    RunGroups<8>(
        sampler, d, n, u, v,
        [](const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); },
        [](std::uint8_t* p, __m256i pixels) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), pixels); },
        compose);
}

}  // namespace

void SampleBilinearCopy32Avx2(TransferRowState& state, std::uint8_t* d, std::int32_t count) {
    SampleRow(state, d, count, SampleBilinearCopy32Sse2, [](__m256i, __m256i eight) { return eight; });
}

void SampleBilinearOver32Avx2(TransferRowState& state, std::uint8_t* d, std::int32_t count) {
    SampleRow(state, d, count, SampleBilinearOver32Sse2,
              [](__m256i under, __m256i eight) { return OverLanes<Lanes256>(under, eight); });
}

void SampleBilinearFaded32Avx2(TransferRowState& state, std::uint8_t* d, std::int32_t count) {
    const __m256i opacity = _mm256_set1_epi16(static_cast<std::int16_t>(256 - state.storeTransparency));
    SampleRow(state, d, count, SampleBilinearFaded32Sse2, [opacity](__m256i under, __m256i eight) {
        return OverLanes<Lanes256>(under, ScaleLanes<Lanes256>(eight, opacity));
    });
}
