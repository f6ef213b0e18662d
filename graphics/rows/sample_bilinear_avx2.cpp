// Bilinear sampling of 32-bit sources composed straight into a 32-bit destination row by the copy,
// over and faded stores in one pass, eight pixels at a time: the bytes of the SSE2 routines of the
// same name, by the same steps on twice the width. Only this file is built for AVX2; a transfer
// picks these routines only while the processor flags have the AVX2 bit.
//
// Each 256-bit register holds two 128-bit halves that the byte and word instructions treat apart:
// a register of neighbours holds pixels 0, 1 | 4, 5 or 2, 3 | 6, 7, so that packing the two gives
// pixels 0 … 3 | 4 … 7 in order. Rows shorter than eight pixels, and sources one pixel wide, go to
// the SSE2 routine.
#include <immintrin.h>

#include <cstdint>

#include "graphics/rows/transfer_rows.h"

namespace {

// No library inlines here: an out-of-line copy built for AVX2 could stand in for every file's.
std::int32_t Clamp(std::int32_t value, std::int32_t low, std::int32_t high) {
    return value < low ? low : value > high ? high : value;
}

__m256i Load8(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

void Store8(std::uint8_t* p, __m256i pixels) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), pixels);
}

// The pixel at each of a, b (low half) and c, d (high half) with its right neighbour, sorted in
// each half as left of the first, left of the second, right of the first, right of the second. In
// each 32-bit lane of `doubled` (before the sorting: left, right, left, right) set, that lane takes
// its partner's pixel.
__m256i Pairs(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c, const std::uint8_t* d,
              __m256i doubled) {
    auto two = [](const std::uint8_t* p, const std::uint8_t* q) {
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)));
    };
    __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(two(a, b)), two(c, d), 1);
    const __m256i partners = _mm256_shuffle_epi32(both, _MM_SHUFFLE(2, 3, 0, 1));
    both = _mm256_xor_si256(both, _mm256_and_si256(_mm256_xor_si256(both, partners), doubled));
    return _mm256_shuffle_epi32(both, _MM_SHUFFLE(3, 1, 2, 0));
}

// a + ⌊(b − a)·f / 32768⌋ in each lane: the high half of 2(b − a)·f.
__m256i Lerp(__m256i a, __m256i b, __m256i f) {
    return _mm256_add_epi16(a, _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(b, a), 1), f));
}

// The left and right neighbours of sorted pairs blended by the weights f.
__m256i LerpPairs(__m256i sorted, __m256i f) {
    const __m256i zero = _mm256_setzero_si256();
    return Lerp(_mm256_unpacklo_epi8(sorted, zero), _mm256_unpackhi_epi8(sorted, zero), f);
}

// The 15-bit weights of eight 16.16 positions over the 16-bit lanes of their pixels' channels:
// pixels 0, 1 | 4, 5 in `a`, 2, 3 | 6, 7 in `b`.
void Weights(__m256i positions, __m256i& a, __m256i& b) {
    const __m256i fractions = _mm256_srli_epi32(_mm256_and_si256(positions, _mm256_set1_epi32(0xFFFF)), 1);
    const __m256i packed = _mm256_packs_epi32(fractions, fractions);
    const __m256i pairs = _mm256_unpacklo_epi16(packed, packed);
    a = _mm256_unpacklo_epi32(pairs, pairs);
    b = _mm256_unpackhi_epi32(pairs, pairs);
}

class Sampler {
public:
    explicit Sampler(const TransferRowState& s)
        : rows_(s.sourceRows),
          lastColumn_(s.sourceWidth - 1),
          lastRow_(s.sourceHeight - 1),
          du_(static_cast<std::uint32_t>(s.du)),
          dv_(static_cast<std::uint32_t>(s.dv)),
          fill_(_mm256_set1_epi32(static_cast<int>(s.alphaFill))),
          acrossSteps_(Steps(du_)),
          downSteps_(Steps(dv_)),
          lastPairColumn_(_mm256_set1_epi32(lastColumn_ - 1)) {}

    // Eight pixels from (u, v) on, in a source at least two columns wide.
    __m256i Sample(std::uint32_t u, std::uint32_t v) const {
        const __m256i across = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(u)), acrossSteps_);
        const __m256i down = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(v)), downSteps_);
        const std::uint8_t* top[8];
        const std::uint8_t* bottom[8];
        for (std::uint32_t k = 0; k < 8; ++k) {
            const std::int32_t column = Clamp(static_cast<std::int32_t>(u + k * du_) >> 16, 0, lastColumn_ - 1);
            const std::int32_t row = static_cast<std::int32_t>(v + k * dv_) >> 16;
            top[k] = rows_[Clamp(row, 0, lastRow_)] + 4 * static_cast<std::ptrdiff_t>(column);
            bottom[k] = rows_[Clamp(row + 1, 0, lastRow_)] + 4 * static_cast<std::ptrdiff_t>(column);
        }
        const __m256i before = _mm256_srai_epi32(across, 31);
        const __m256i after = _mm256_cmpgt_epi32(_mm256_srai_epi32(across, 16), lastPairColumn_);
        const __m256i doubledA = _mm256_unpacklo_epi32(after, before);
        const __m256i doubledB = _mm256_unpackhi_epi32(after, before);
        __m256i fxA, fxB, fyA, fyB;
        Weights(across, fxA, fxB);
        Weights(down, fyA, fyB);
        const __m256i pixelsA =
            Lerp(LerpPairs(Pairs(top[0], top[1], top[4], top[5], doubledA), fxA),
                 LerpPairs(Pairs(bottom[0], bottom[1], bottom[4], bottom[5], doubledA), fxA), fyA);
        const __m256i pixelsB =
            Lerp(LerpPairs(Pairs(top[2], top[3], top[6], top[7], doubledB), fxB),
                 LerpPairs(Pairs(bottom[2], bottom[3], bottom[6], bottom[7], doubledB), fxB), fyB);
        return _mm256_or_si256(_mm256_packus_epi16(pixelsA, pixelsB), fill_);
    }

    std::uint32_t du() const { return du_; }
    std::uint32_t dv() const { return dv_; }

private:
    static __m256i Steps(std::uint32_t step) {
        return _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int>(step)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    }

    std::uint8_t* const* rows_;
    std::int32_t lastColumn_, lastRow_;
    std::uint32_t du_, dv_;
    __m256i fill_;
    __m256i acrossSteps_, downSteps_;
    __m256i lastPairColumn_;  // the last column at which a pair starts
};

// Every byte × opacity / 256.
__m256i ScalePixels(__m256i pixels, __m256i opacity) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(pixels, zero), opacity), 8);
    const __m256i high = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(pixels, zero), opacity), 8);
    return _mm256_packus_epi16(low, high);
}

// The over composition of the SSE2 store, on eight pixels.
__m256i OverPixels(__m256i d, __m256i s) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaByte = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i unit = _mm256_set1_epi16(256);
    auto spreadAlpha = [](__m256i lanes) {
        return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(lanes, 0xFF), 0xFF);
    };
    const __m256i flipped = _mm256_xor_si256(d, alphaByte);
    const __m256i keepLow = _mm256_sub_epi16(unit, spreadAlpha(_mm256_unpacklo_epi8(s, zero)));
    const __m256i keepHigh = _mm256_sub_epi16(unit, spreadAlpha(_mm256_unpackhi_epi8(s, zero)));
    const __m256i low = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(flipped, zero), keepLow), 8);
    const __m256i high = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(flipped, zero), keepHigh), 8);
    const __m256i kept = _mm256_xor_si256(_mm256_packus_epi16(low, high), alphaByte);
    return _mm256_adds_epu8(kept, _mm256_andnot_si256(alphaByte, s));
}

// Runs the row eight pixels at a time: compose(eight destination pixels, eight sampled pixels)
// gives the eight to store. The last group ends at the row's last pixel and composes over the
// destination as it was before the group it overlaps was stored: the pixels both hold come out
// the same. Short rows and sources one pixel wide go to the SSE2 routine `narrow`.
template <typename Compose>
void SampleRow(TransferRowState& s, std::uint8_t* d, std::int32_t count, SampleStoreRow narrow,
               Compose compose) {
    if (count < 8 || s.sourceWidth < 2) {
        narrow(s, d, count);
        return;
    }
    const Sampler sampler(s);
    const auto u = static_cast<std::uint32_t>(s.u), v = static_cast<std::uint32_t>(s.v);
    const auto n = static_cast<std::uint32_t>(count);
    s.u = static_cast<std::int32_t>(u + n * sampler.du());
    s.v = static_cast<std::int32_t>(v + n * sampler.dv());
    const std::uint32_t last = n - 8;
    const __m256i under = Load8(d + 4 * last);
    for (std::uint32_t x = 0; x < last; x += 8)
        Store8(d + 4 * x, compose(Load8(d + 4 * x), sampler.Sample(u + x * sampler.du(), v + x * sampler.dv())));
    Store8(d + 4 * last, compose(under, sampler.Sample(u + last * sampler.du(), v + last * sampler.dv())));
}

}  // namespace

void SampleBilinearCopy32Avx2(TransferRowState& state, std::uint8_t* d, std::int32_t count) {
    SampleRow(state, d, count, SampleBilinearCopy32Sse2, [](__m256i, __m256i eight) { return eight; });
}

void SampleBilinearOver32Avx2(TransferRowState& state, std::uint8_t* d, std::int32_t count) {
    SampleRow(state, d, count, SampleBilinearOver32Sse2,
              [](__m256i under, __m256i eight) { return OverPixels(under, eight); });
}

void SampleBilinearFaded32Avx2(TransferRowState& state, std::uint8_t* d, std::int32_t count) {
    const __m256i opacity = _mm256_set1_epi16(static_cast<std::int16_t>(256 - state.storeTransparency));
    SampleRow(state, d, count, SampleBilinearFaded32Sse2,
              [opacity](__m256i under, __m256i eight) { return OverPixels(under, ScalePixels(eight, opacity)); });
}
