// SSE2 forms of the hot row routines, each giving the bytes of the scalar routine of the same
// name. Pixels are widened to 16-bit lanes, two pixels per register.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "graphics/rows/transfer_rows.h"

namespace {

const __m128i kZero = _mm_setzero_si128();

__m128i Load(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

void Store(void* p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

// Runs f over groups of four pixels; the last group is padded with zero pixels in a copy.
template <typename F>
void InFours(std::uint8_t* destination, const std::uint32_t* row, std::uint32_t* mask, std::int32_t count,
             F f) {
    std::int32_t x = 0;
    for (; x + 4 <= count; x += 4) f(destination + 4 * x, row + x, mask != nullptr ? mask + x : nullptr);
    if (x == count) return;
    alignas(16) std::uint8_t d[16] = {};
    alignas(16) std::uint32_t s[4] = {};
    alignas(16) std::uint32_t m[4] = {};
    const auto n = static_cast<std::size_t>(count - x);
    std::memcpy(d, destination + 4 * x, 4 * n);
    std::memcpy(s, row + x, 4 * n);
    if (mask != nullptr) std::memcpy(m, mask + x, 4 * n);
    f(d, s, mask != nullptr ? m : nullptr);
    std::memcpy(destination + 4 * x, d, 4 * n);
    if (mask != nullptr) std::memcpy(mask + x, m, 4 * n);
}

// Each pixel's alpha lane repeated over its four lanes.
__m128i SpreadAlpha(__m128i lanes) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(lanes, 0xFF), 0xFF);
}

// Every byte × opacity / 256.
__m128i Scale(__m128i pixels, __m128i opacity) {
    const __m128i low = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pixels, kZero), opacity), 8);
    const __m128i high = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pixels, kZero), opacity), 8);
    return _mm_packus_epi16(low, high);
}

// The over composition of four pixels: colour d × (256 − A) / 256 + s saturated, alpha
// 255 − (255 − alpha) × (256 − A) / 256. It also gives the cases A = 0 (added) and A = 255
// (replaced) and leaves d where s is 0.
__m128i Over(__m128i d, __m128i s) {
    const __m128i alphaByte = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i unit = _mm_set1_epi16(256);
    const __m128i flipped = _mm_xor_si128(d, alphaByte);
    const __m128i keepLow = _mm_sub_epi16(unit, SpreadAlpha(_mm_unpacklo_epi8(s, kZero)));
    const __m128i keepHigh = _mm_sub_epi16(unit, SpreadAlpha(_mm_unpackhi_epi8(s, kZero)));
    const __m128i low = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(flipped, kZero), keepLow), 8);
    const __m128i high = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(flipped, kZero), keepHigh), 8);
    const __m128i kept = _mm_xor_si128(_mm_packus_epi16(low, high), alphaByte);
    return _mm_adds_epu8(kept, _mm_andnot_si128(alphaByte, s));
}

__m128i OpacityOf(std::int32_t transparency) {
    return _mm_set1_epi16(static_cast<std::int16_t>(256 - transparency));
}

}  // namespace

void StageFadeSse2(const TransferRowState& state, std::uint32_t* row, std::int32_t count) {
    const __m128i opacity = OpacityOf(state.transparency);
    auto* bytes = reinterpret_cast<std::uint8_t*>(row);
    InFours(bytes, row, nullptr, count, [&](std::uint8_t* p, const std::uint32_t*, std::uint32_t*) {
        Store(p, Scale(Load(p), opacity));
    });
}

void StoreOver32Sse2(const TransferRowState&, std::uint8_t* d, const std::uint32_t* s, std::uint32_t*,
                     std::int32_t n) {
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    InFours(d, s, nullptr, n, [&](std::uint8_t* dp, const std::uint32_t* sp, std::uint32_t*) {
        const __m128i source = Load(sp);
        // Four transparent pixels leave the destination, four opaque ones replace it.
        const int clear = _mm_movemask_epi8(_mm_cmpeq_epi32(source, kZero));
        if (clear == 0xFFFF) return;
        const int full = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(source, opaque), opaque));
        Store(dp, full == 0xFFFF ? source : Over(Load(dp), source));
    });
}

void StoreFaded32Sse2(const TransferRowState& state, std::uint8_t* d, const std::uint32_t* s, std::uint32_t*,
                      std::int32_t n) {
    const __m128i opacity = OpacityOf(state.storeTransparency);
    InFours(d, s, nullptr, n, [&](std::uint8_t* dp, const std::uint32_t* sp, std::uint32_t*) {
        const __m128i source = Load(sp);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(source, kZero)) == 0xFFFF) return;
        Store(dp, Over(Load(dp), Scale(source, opacity)));
    });
}

void StoreMasked32Sse2(const TransferRowState& state, std::uint8_t* d, const std::uint32_t* s,
                       std::uint32_t* m, std::int32_t n) {
    const __m128i opacity = OpacityOf(state.storeTransparency);
    const __m128i bias = _mm_set1_epi32(static_cast<int>(0x80000000u));
    const __m128i reference = _mm_set1_epi32(static_cast<int>(state.depthReference));
    const __m128i biasedReference = _mm_xor_si128(reference, bias);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    InFours(d, s, m, n, [&](std::uint8_t* dp, const std::uint32_t* sp, std::uint32_t* mp) {
        const __m128i depth = Load(mp);
        // Passing: the reference not above the mask value, compared unsigned.
        const __m128i fails = _mm_cmpgt_epi32(biasedReference, _mm_xor_si128(depth, bias));
        if (_mm_movemask_epi8(fails) == 0xFFFF) return;
        const __m128i faded = Scale(Load(sp), opacity);
        const __m128i destination = Load(dp);
        const __m128i composed = Over(destination, faded);
        Store(dp, _mm_or_si128(_mm_and_si128(fails, destination), _mm_andnot_si128(fails, composed)));
        const __m128i covers = _mm_andnot_si128(fails, _mm_cmpeq_epi32(_mm_and_si128(faded, opaque), opaque));
        Store(mp, _mm_or_si128(_mm_and_si128(covers, reference), _mm_andnot_si128(covers, depth)));
    });
}

void CopyOpaque32Sse2(const TransferRowState&, std::uint8_t* d, const std::uint8_t* s, std::int32_t n) {
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    std::int32_t x = 0;
    for (; x + 8 <= n; x += 8) {
        Store(d + 4 * x, _mm_or_si128(Load(s + 4 * x), opaque));
        Store(d + 4 * x + 16, _mm_or_si128(Load(s + 4 * x + 16), opaque));
    }
    for (; x < n; ++x) {
        std::uint32_t pixel;
        std::memcpy(&pixel, s + 4 * x, 4);
        pixel |= 0xFF000000u;
        std::memcpy(d + 4 * x, &pixel, 4);
    }
}

void RampAdd32Sse2(const TransferRowState& state, std::uint8_t* d, const std::uint8_t* s, std::int32_t n) {
    const std::uint32_t* table = state.colourTable;
    auto entry = [table](std::uint8_t v) { return v != 0 ? table[v] & 0x00FFFFFFu : 0u; };
    std::int32_t x = 0;
    for (; x + 4 <= n; x += 4) {
        std::uint32_t four;
        std::memcpy(&four, s + x, 4);
        if (four == 0) continue;
        const __m128i add =
            _mm_setr_epi32(static_cast<int>(entry(s[x])), static_cast<int>(entry(s[x + 1])),
                           static_cast<int>(entry(s[x + 2])), static_cast<int>(entry(s[x + 3])));
        Store(d + 4 * x, _mm_adds_epu8(Load(d + 4 * x), add));
    }
    RampAdd32(state, d + 4 * x, s + x, n - x);
}

void SampleBilinear32Sse2(TransferRowState& state, std::uint32_t* out, const std::uint8_t*,
                          std::int32_t count) {
    const std::int32_t lastColumn = state.sourceWidth - 1, lastRow = state.sourceHeight - 1;
    const __m128i fill = _mm_set1_epi32(static_cast<int>(state.alphaFill));
    // One pixel's four neighbours as 16-bit lanes: top pair and bottom pair; its weights.
    auto neighbours = [&](__m128i& top, __m128i& bottom, __m128i& fx, __m128i& fy) {
        const std::int32_t iu = state.u >> 16, iv = state.v >> 16;
        const std::int32_t u0 = std::clamp(iu, 0, lastColumn), u1 = std::clamp(iu + 1, 0, lastColumn);
        const std::uint8_t* upper = state.sourceRows[std::clamp(iv, 0, lastRow)];
        const std::uint8_t* lower = state.sourceRows[std::clamp(iv + 1, 0, lastRow)];
        std::uint32_t p00, p10, p01, p11;
        std::memcpy(&p00, upper + 4 * u0, 4);
        std::memcpy(&p10, upper + 4 * u1, 4);
        std::memcpy(&p01, lower + 4 * u0, 4);
        std::memcpy(&p11, lower + 4 * u1, 4);
        top = _mm_unpacklo_epi8(_mm_setr_epi32(static_cast<int>(p00), static_cast<int>(p10), 0, 0), kZero);
        bottom = _mm_unpacklo_epi8(_mm_setr_epi32(static_cast<int>(p01), static_cast<int>(p11), 0, 0), kZero);
        fx = _mm_set1_epi16(static_cast<std::int16_t>((state.u & 0xFFFF) >> 1));
        fy = _mm_set1_epi16(static_cast<std::int16_t>((state.v & 0xFFFF) >> 1));
        StepPosition(state);
    };
    // a + ⌊(b − a)·f / 32768⌋ in each lane: the high half of 2(b − a)·f.
    auto lerp = [](__m128i a, __m128i b, __m128i f) {
        return _mm_add_epi16(a, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(b, a), 1), f));
    };
    // A pair of neighbours (left in lanes 0-3, right in 4-7) reduced along x into lanes 0-3.
    auto alongX = [&](__m128i pair, __m128i fx) { return lerp(pair, _mm_unpackhi_epi64(pair, pair), fx); };
    std::int32_t x = 0;
    for (; x + 2 <= count; x += 2) {
        __m128i t0, b0, fx0, fy0, t1, b1, fx1, fy1;
        neighbours(t0, b0, fx0, fy0);
        neighbours(t1, b1, fx1, fy1);
        const __m128i top = _mm_unpacklo_epi64(alongX(t0, fx0), alongX(t1, fx1));
        const __m128i bottom = _mm_unpacklo_epi64(alongX(b0, fx0), alongX(b1, fx1));
        const __m128i fy = _mm_unpacklo_epi64(fy0, fy1);
        const __m128i result = _mm_packus_epi16(lerp(top, bottom, fy), kZero);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(result, fill));
    }
    if (x < count) SampleBilinear32(state, out + x, nullptr, count - x);
}
