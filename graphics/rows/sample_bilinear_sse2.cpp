// Bilinear sampling of 32-bit sources in SSE2: into the row buffer, or composed straight into a
// 32-bit destination row by the copy, over and faded stores in one pass. Each gives the bytes of
// SampleBilinear32 (followed by the store of the same name) and leaves (u, v) where it does.
//
// Pixels go four at a time, each neighbour pair read with one load: at the pixel's own place where
// all four pixels have every neighbour inside; otherwise, in a source at least two pixels wide, at
// the nearest column inside where the pair starts, from rows clamped as the reference clamps
// them, and in a pixel left of the first column (right of the last) the pair's left (right) pixel
// then stands for both: a blend of equal neighbours gives that neighbour whatever its weight. A
// source one pixel wide clamps every neighbour as the reference does. A row's last group ends at
// its last pixel, overlapping the group before, and composes over the destination as it was
// before that group was stored: the pixels both hold come out the same.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "graphics/rows/bilinear_groups.h"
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

// The neighbours of four pixels: rows top and bottom, pixels 0 and 1 then 2 and 3.
struct Group {
    Neighbours top[2], bottom[2];
};

// The pixel at a and at b with its right neighbour, both pairs in one load each, sorted; in each
// 32-bit lane of `doubled` (left of a, right of a, left of b, right of b) set, that lane takes its
// partner's pixel.
__m128i AdjacentPairs(const std::uint8_t* a, const std::uint8_t* b, __m128i doubled) {
    const __m128i both = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
    return SortPairs<Lanes128>(both, doubled);
}

std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t pixel;
    std::memcpy(&pixel, p, 4);
    return pixel;
}

class BilinearSampler {
public:
    explicit BilinearSampler(const TransferRowState& s)
        : places_(s),
          fill_(_mm_set1_epi32(static_cast<int>(s.alphaFill))),
          acrossSteps_(Steps(places_.du)),
          downSteps_(Steps(places_.dv)),
          // Positions in [0, limit) have both neighbours inside; compared unsigned through the bias.
          acrossLimit_(Biased(Limit(s.sourceWidth))),
          downLimit_(Biased(Limit(s.sourceHeight))),
          lastPairColumn_(_mm_set1_epi32(places_.lastColumn - 1)),
          paired_(s.sourceWidth >= 2) {}

    // Four pixels from (u, v) on, stepping as the reference does.
    __m128i Sample(std::uint32_t u, std::uint32_t v) const {
        const __m128i across = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(u)), acrossSteps_);
        const __m128i down = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(v)), downSteps_);
        const __m128i inside = _mm_and_si128(_mm_cmplt_epi32(Biased(across), acrossLimit_),
                                             _mm_cmplt_epi32(Biased(down), downLimit_));
        Group g;
        if (!paired_)
            Clamped(u, v, g);
        else if (_mm_movemask_epi8(inside) == 0xFFFF)
            Inside(u, v, g);
        else
            AtEdges(u, v, across, g);
        __m128i fx01, fx23, fy01, fy23;
        Weights<Lanes128>(across, fx01, fx23);
        Weights<Lanes128>(down, fy01, fy23);
        const __m128i pixels01 =
            Lerp<Lanes128>(Lerp<Lanes128>(g.top[0].left, g.top[0].right, fx01),
                           Lerp<Lanes128>(g.bottom[0].left, g.bottom[0].right, fx01), fy01);
        const __m128i pixels23 =
            Lerp<Lanes128>(Lerp<Lanes128>(g.top[1].left, g.top[1].right, fx23),
                           Lerp<Lanes128>(g.bottom[1].left, g.bottom[1].right, fx23), fy23);
        return _mm_or_si128(_mm_packus_epi16(pixels01, pixels23), fill_);
    }

    std::uint32_t du() const { return places_.du; }
    std::uint32_t dv() const { return places_.dv; }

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

    // The pairs of four pixels whose neighbours all lie inside.
    void Inside(std::uint32_t u, std::uint32_t v, Group& g) const {
        const std::uint8_t* top[4];
        const std::uint8_t* bottom[4];
        places_.Pairs<false>(u, v, top, bottom);
        g.top[0] = Widen(AdjacentPairs(top[0], top[1], _mm_setzero_si128()));
        g.top[1] = Widen(AdjacentPairs(top[2], top[3], _mm_setzero_si128()));
        g.bottom[0] = Widen(AdjacentPairs(bottom[0], bottom[1], _mm_setzero_si128()));
        g.bottom[1] = Widen(AdjacentPairs(bottom[2], bottom[3], _mm_setzero_si128()));
    }

    // The pairs of four pixels, some at the edges, in a source at least two columns wide.
    void AtEdges(std::uint32_t u, std::uint32_t v, __m128i across, Group& g) const {
        const std::uint8_t* top[4];
        const std::uint8_t* bottom[4];
        places_.Pairs<true>(u, v, top, bottom);
        const __m128i before = _mm_srai_epi32(across, 31);
        const __m128i after = _mm_cmpgt_epi32(_mm_srai_epi32(across, 16), lastPairColumn_);
        const __m128i doubled01 = _mm_unpacklo_epi32(after, before);
        const __m128i doubled23 = _mm_unpackhi_epi32(after, before);
        g.top[0] = Widen(AdjacentPairs(top[0], top[1], doubled01));
        g.top[1] = Widen(AdjacentPairs(top[2], top[3], doubled23));
        g.bottom[0] = Widen(AdjacentPairs(bottom[0], bottom[1], doubled01));
        g.bottom[1] = Widen(AdjacentPairs(bottom[2], bottom[3], doubled23));
    }

    void Clamped(std::uint32_t u, std::uint32_t v, Group& g) const {
        const std::int32_t lastColumn = places_.lastColumn, lastRow = places_.lastRow;
        std::uint32_t p[4][4];  // per pixel: top left, top right, bottom left, bottom right
        for (std::uint32_t k = 0; k < 4; ++k) {
            const std::int32_t iu = static_cast<std::int32_t>(u + k * places_.du) >> 16;
            const std::int32_t iv = static_cast<std::int32_t>(v + k * places_.dv) >> 16;
            const std::ptrdiff_t u0 = std::clamp(iu, 0, lastColumn), u1 = std::clamp(iu + 1, 0, lastColumn);
            const std::uint8_t* upper = places_.rows[std::clamp(iv, 0, lastRow)];
            const std::uint8_t* lower = places_.rows[std::clamp(iv + 1, 0, lastRow)];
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

    BilinearPlaces<4> places_;
    __m128i fill_;
    __m128i acrossSteps_, downSteps_;
    __m128i acrossLimit_, downLimit_;
    __m128i lastPairColumn_;  // the last column at which a pair starts
    bool paired_;             // pairs can be read: at least two columns
};

// The first n < 4 pixels at p, and the rest zero.
__m128i LoadPart(const std::uint8_t* p, std::uint32_t n) {
    if (n == 1) return _mm_cvtsi32_si128(static_cast<int>(Load32(p)));
    const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    if (n == 2) return two;
    return _mm_unpacklo_epi64(two, _mm_cvtsi32_si128(static_cast<int>(Load32(p + 8))));
}

void StorePart(std::uint8_t* p, __m128i pixels, std::uint32_t n) {
    if ((n & 2) != 0) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), pixels);
        pixels = _mm_srli_si128(pixels, 8);
    }
    if ((n & 1) != 0) {
        const auto last = static_cast<std::uint32_t>(_mm_cvtsi128_si32(pixels));
        std::memcpy(p + 4 * (n & 2), &last, 4);
    }
}

// Runs the row four pixels at a time: compose(four destination pixels, four sampled pixels) gives
// the four to store. A row of fewer than four pixels moves only its own.
template <typename Compose>
void SampleRow(TransferRowState& s, std::uint8_t* d, std::int32_t count, Compose compose) {
    const BilinearSampler sampler(s);
    const auto n = static_cast<std::uint32_t>(count);
    std::uint32_t u, v;
    BilinearPlaces<4>::Pass(s, n, u, v);
    if (n < 4)
        StorePart(d, compose(LoadPart(d, n), sampler.Sample(u, v)), n);
    else
        RunGroups<4>(
            sampler, d, n, u, v, [](const std::uint8_t* p) { return LoadPixels(p); },
            [](std::uint8_t* p, __m128i pixels) { StorePixels(p, pixels); }, compose);
}

}  // namespace

void SampleBilinear32Sse2(TransferRowState& state, std::uint32_t* out, const std::uint8_t*,
                          std::int32_t count) {
    SampleRow(state, reinterpret_cast<std::uint8_t*>(out), count, [](__m128i, __m128i four) { return four; });
}

void SampleBilinearCopy32Sse2(TransferRowState& state, std::uint8_t* d, std::int32_t count) {
    SampleRow(state, d, count, [](__m128i, __m128i four) { return four; });
}

void SampleBilinearOver32Sse2(TransferRowState& state, std::uint8_t* d, std::int32_t count) {
    SampleRow(state, d, count, [](__m128i under, __m128i four) { return OverPixels(under, four); });
}

void SampleBilinearFaded32Sse2(TransferRowState& state, std::uint8_t* d, std::int32_t count) {
    const __m128i opacity = OpacityOf(state.storeTransparency);
    SampleRow(state, d, count, [opacity](__m128i under, __m128i four) {
        return OverPixels(under, ScalePixels(four, opacity));
    });
}
