// Bilinear sampling of 32-bit sources in SSE2: into the row buffer, or composed straight into a
// 32-bit destination row by the copy, over and faded stores in one pass. Each gives the bytes of
// SampleBilinear32 (followed by the store of the same name) and leaves (u, v) where it does.
//
// Pixels go four at a time. A group whose positions all have their four neighbours inside the
// source reads each neighbour pair with one load; the others, at the edges, clamp every
// neighbour as the reference does. A last group of fewer than four pixels samples clamped
// positions past the row's end and keeps only its own pixels.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "graphics/rows/pixels_sse2.h"
#include "graphics/rows/transfer_rows.h"

namespace {

// The left and right neighbours of two pixels as one register each: left of a, left of b; and
// right of a, right of b; 16-bit lanes.
struct Neighbours {
    __m128i left, right;
};

Neighbours Widen(__m128i sorted) {
    const __m128i zero = _mm_setzero_si128();
    return {_mm_unpacklo_epi8(sorted, zero), _mm_unpackhi_epi8(sorted, zero)};
}

// a + ⌊(b − a)·f / 32768⌋ in each lane: the high half of 2(b − a)·f.
__m128i Lerp(__m128i a, __m128i b, __m128i f) {
    return _mm_add_epi16(a, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(b, a), 1), f));
}

// Each pixel's 15-bit weight of four 16.16 positions over the 16-bit lanes of its channels:
// pixels 0 and 1 in `low`, 2 and 3 in `high`.
void Weights(__m128i positions, __m128i& low, __m128i& high) {
    const __m128i fractions = _mm_srli_epi32(_mm_and_si128(positions, _mm_set1_epi32(0xFFFF)), 1);
    const __m128i packed = _mm_packs_epi32(fractions, fractions);
    const __m128i pairs = _mm_unpacklo_epi16(packed, packed);
    low = _mm_unpacklo_epi32(pairs, pairs);
    high = _mm_unpackhi_epi32(pairs, pairs);
}

// The neighbours of four pixels: rows top and bottom, pixels 0 and 1 then 2 and 3.
struct Group {
    Neighbours top[2], bottom[2];
};

// The pixel at p and its right neighbour, for two pixels: both pairs in one load each.
__m128i AdjacentPairs(const std::uint8_t* a, const std::uint8_t* b) {
    const __m128i both = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
    return _mm_shuffle_epi32(both, _MM_SHUFFLE(3, 1, 2, 0));
}

std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t pixel;
    std::memcpy(&pixel, p, 4);
    return pixel;
}

class BilinearSampler {
public:
    explicit BilinearSampler(const TransferRowState& s)
        : rows_(s.sourceRows),
          lastColumn_(s.sourceWidth - 1),
          lastRow_(s.sourceHeight - 1),
          du_(static_cast<std::uint32_t>(s.du)),
          dv_(static_cast<std::uint32_t>(s.dv)),
          fill_(_mm_set1_epi32(static_cast<int>(s.alphaFill))),
          acrossSteps_(Steps(du_)),
          downSteps_(Steps(dv_)),
          // Positions in [0, limit) have both neighbours inside; compared unsigned through the bias.
          acrossLimit_(Biased(Limit(s.sourceWidth))),
          downLimit_(Biased(Limit(s.sourceHeight))) {}

    // Four pixels from (u, v) on, stepping as the reference does.
    __m128i Sample(std::uint32_t u, std::uint32_t v) const {
        const __m128i across = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(u)), acrossSteps_);
        const __m128i down = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(v)), downSteps_);
        const __m128i inside = _mm_and_si128(_mm_cmplt_epi32(Biased(across), acrossLimit_),
                                             _mm_cmplt_epi32(Biased(down), downLimit_));
        Group g;
        if (_mm_movemask_epi8(inside) == 0xFFFF)
            Inside(u, v, g);
        else
            Clamped(u, v, g);
        __m128i fx01, fx23, fy01, fy23;
        Weights(across, fx01, fx23);
        Weights(down, fy01, fy23);
        const __m128i pixels01 = Lerp(Lerp(g.top[0].left, g.top[0].right, fx01),
                                      Lerp(g.bottom[0].left, g.bottom[0].right, fx01), fy01);
        const __m128i pixels23 = Lerp(Lerp(g.top[1].left, g.top[1].right, fx23),
                                      Lerp(g.bottom[1].left, g.bottom[1].right, fx23), fy23);
        return _mm_or_si128(_mm_packus_epi16(pixels01, pixels23), fill_);
    }

    std::uint32_t du() const { return du_; }
    std::uint32_t dv() const { return dv_; }

private:
    static __m128i Steps(std::uint32_t step) {
        return _mm_setr_epi32(0, static_cast<int>(step), static_cast<int>(2 * step),
                              static_cast<int>(3 * step));
    }
    static __m128i Biased(__m128i v) {
        return _mm_xor_si128(v, _mm_set1_epi32(static_cast<int>(0x80000000u)));
    }
    // (size − 1) · 65536, and no more than 2^31: every non-negative position is below it then.
    static __m128i Limit(std::int32_t size) {
        const std::int64_t limit =
            std::min<std::int64_t>(std::int64_t{size - 1} << 16, std::int64_t{1} << 31);
        return _mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(limit)));
    }

    void Inside(std::uint32_t u, std::uint32_t v, Group& g) const {
        const std::uint8_t* top[4];
        const std::uint8_t* bottom[4];
        for (std::uint32_t k = 0; k < 4; ++k) {
            const std::int32_t column = static_cast<std::int32_t>(u + k * du_) >> 16;
            const std::int32_t row = static_cast<std::int32_t>(v + k * dv_) >> 16;
            top[k] = rows_[row] + 4 * static_cast<std::ptrdiff_t>(column);
            bottom[k] = rows_[row + 1] + 4 * static_cast<std::ptrdiff_t>(column);
        }
        g.top[0] = Widen(AdjacentPairs(top[0], top[1]));
        g.top[1] = Widen(AdjacentPairs(top[2], top[3]));
        g.bottom[0] = Widen(AdjacentPairs(bottom[0], bottom[1]));
        g.bottom[1] = Widen(AdjacentPairs(bottom[2], bottom[3]));
    }

    void Clamped(std::uint32_t u, std::uint32_t v, Group& g) const {
        std::uint32_t p[4][4];  // per pixel: top left, top right, bottom left, bottom right
        for (std::uint32_t k = 0; k < 4; ++k) {
            const std::int32_t iu = static_cast<std::int32_t>(u + k * du_) >> 16;
            const std::int32_t iv = static_cast<std::int32_t>(v + k * dv_) >> 16;
            const std::ptrdiff_t u0 = std::clamp(iu, 0, lastColumn_), u1 = std::clamp(iu + 1, 0, lastColumn_);
            const std::uint8_t* upper = rows_[std::clamp(iv, 0, lastRow_)];
            const std::uint8_t* lower = rows_[std::clamp(iv + 1, 0, lastRow_)];
            p[k][0] = Load32(upper + 4 * u0);
            p[k][1] = Load32(upper + 4 * u1);
            p[k][2] = Load32(lower + 4 * u0);
            p[k][3] = Load32(lower + 4 * u1);
        }
        auto sorted = [&p](int a, int b, int left, int right) {
            return _mm_setr_epi32(static_cast<int>(p[a][left]), static_cast<int>(p[b][left]),
                                  static_cast<int>(p[a][right]), static_cast<int>(p[b][right]));
        };
        g.top[0] = Widen(sorted(0, 1, 0, 1));
        g.top[1] = Widen(sorted(2, 3, 0, 1));
        g.bottom[0] = Widen(sorted(0, 1, 2, 3));
        g.bottom[1] = Widen(sorted(2, 3, 2, 3));
    }

    std::uint8_t* const* rows_;
    std::int32_t lastColumn_, lastRow_;
    std::uint32_t du_, dv_;
    __m128i fill_;
    __m128i acrossSteps_, downSteps_;
    __m128i acrossLimit_, downLimit_;
};

// Copies n < 4 pixels with fixed-size moves: the short tails of transformed spans are too small
// for a call to the library's copy.
void CopyTail(std::uint8_t* d, const std::uint8_t* s, std::uint32_t n) {
    std::size_t done = 0;
    if ((n & 2) != 0) {
        std::memcpy(d, s, 8);
        done = 8;
    }
    if ((n & 1) != 0) std::memcpy(d + done, s + done, 4);
}

// Runs the row four pixels at a time: put(pointer to four destination pixels, four sampled
// pixels). The last group of fewer than four goes through a copy of its destination pixels.
template <typename Put>
void SampleRow(TransferRowState& s, std::uint8_t* d, std::int32_t count, Put put) {
    const BilinearSampler sampler(s);
    auto u = static_cast<std::uint32_t>(s.u), v = static_cast<std::uint32_t>(s.v);
    std::int32_t x = 0;
    for (; x + 4 <= count; x += 4) {
        put(d + 4 * x, sampler.Sample(u, v));
        u += 4 * sampler.du();
        v += 4 * sampler.dv();
    }
    if (x < count) {
        const auto n = static_cast<std::uint32_t>(count - x);
        alignas(16) std::uint8_t part[16] = {};
        CopyTail(part, d + 4 * x, n);
        put(part, sampler.Sample(u, v));
        CopyTail(d + 4 * x, part, n);
        u += n * sampler.du();
        v += n * sampler.dv();
    }
    s.u = static_cast<std::int32_t>(u);
    s.v = static_cast<std::int32_t>(v);
}

}  // namespace

void SampleBilinear32Sse2(TransferRowState& state, std::uint32_t* out, const std::uint8_t*,
                          std::int32_t count) {
    SampleRow(state, reinterpret_cast<std::uint8_t*>(out), count,
              [](std::uint8_t* p, __m128i four) { StorePixels(p, four); });
}

void SampleBilinearCopy32Sse2(TransferRowState& state, std::uint8_t* d, std::int32_t count) {
    SampleRow(state, d, count, [](std::uint8_t* p, __m128i four) { StorePixels(p, four); });
}

void SampleBilinearOver32Sse2(TransferRowState& state, std::uint8_t* d, std::int32_t count) {
    SampleRow(state, d, count, [](std::uint8_t* p, __m128i four) { StoreOverPixels(p, four); });
}

void SampleBilinearFaded32Sse2(TransferRowState& state, std::uint8_t* d, std::int32_t count) {
    const __m128i opacity = OpacityOf(state.storeTransparency);
    SampleRow(state, d, count,
              [opacity](std::uint8_t* p, __m128i four) { StoreFadedPixels(p, four, opacity); });
}
