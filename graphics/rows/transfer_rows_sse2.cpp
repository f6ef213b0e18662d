// SSE2 forms of the hot row routines, each giving the bytes of the scalar routine of the same
// name. Pixels are widened to 16-bit lanes, two pixels per register.
#include <emmintrin.h>

#include <cstring>

#include "graphics/rows/pixels_sse2.h"
#include "graphics/rows/transfer_rows.h"

namespace {

// Runs f over groups of four pixels; the last group is padded with zero pixels in a copy.
template <typename F>
void InFours(std::uint8_t* destination, const std::uint32_t* row, std::uint32_t* mask, std::int32_t count,
             F f) {
    // Counts from here on are in pixels: destination advances by 4 * x bytes, while row and mask
    // advance by x words. With count 10, f runs at x = 0 and 4, then once more on copies holding
    // the last two pixels.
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
    // Only the n real pixels go back, so nothing past the end of the row is written. The row copy
    // s is not written back, so f must put its results into its first argument or the mask.
    std::memcpy(destination + 4 * x, d, 4 * n);
    if (mask != nullptr) std::memcpy(mask + x, m, 4 * n);
}

}  // namespace

void StageFadeSse2(const TransferRowState& state, std::uint32_t* row, std::int32_t count) {
    const __m128i opacity = OpacityOf(state.transparency);
    auto* bytes = reinterpret_cast<std::uint8_t*>(row);
    // The row is passed as both destination and source, but the lambda works through p alone. In
    // the padded group the two are separate copies and only the destination copy is stored.
    InFours(bytes, row, nullptr, count, [&](std::uint8_t* p, const std::uint32_t*, std::uint32_t*) {
        StorePixels(p, ScalePixels(LoadPixels(p), opacity));
    });
}

void StoreOver32Sse2(const TransferRowState&, std::uint8_t* d, const std::uint32_t* s, std::uint32_t*,
                     std::int32_t n) {
    InFours(d, s, nullptr, n, [](std::uint8_t* dp, const std::uint32_t* sp, std::uint32_t*) {
        StoreOverPixels(dp, LoadPixels(sp));
    });
}

void StoreFaded32Sse2(const TransferRowState& state, std::uint8_t* d, const std::uint32_t* s, std::uint32_t*,
                      std::int32_t n) {
    // This opacity comes from storeTransparency, whereas StageFadeSse2 takes its own from
    // transparency. It is computed once, since it holds for the whole row.
    const __m128i opacity = OpacityOf(state.storeTransparency);
    InFours(d, s, nullptr, n, [opacity](std::uint8_t* dp, const std::uint32_t* sp, std::uint32_t*) {
        StoreFadedPixels(dp, LoadPixels(sp), opacity);
    });
}

void StoreMasked32Sse2(const TransferRowState& state, std::uint8_t* d, const std::uint32_t* s,
                       std::uint32_t* m, std::int32_t n) {
    const __m128i opacity = OpacityOf(state.storeTransparency);
    // SSE2 compares 32-bit lanes only as signed. Flipping the top bit of both sides turns unsigned
    // order into signed order: reference 0x80000000 against mask 1 becomes 0 against a negative
    // number, so the pixel fails as it should.
    const __m128i bias = _mm_set1_epi32(static_cast<int>(0x80000000u));
    const __m128i reference = _mm_set1_epi32(static_cast<int>(state.depthReference));
    const __m128i biasedReference = _mm_xor_si128(reference, bias);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    InFours(d, s, m, n, [&](std::uint8_t* dp, const std::uint32_t* sp, std::uint32_t* mp) {
        const __m128i depth = LoadPixels(mp);
        // Passing: the reference not above the mask value, compared unsigned.
        const __m128i fails = _mm_cmpgt_epi32(biasedReference, _mm_xor_si128(depth, bias));
        // When all four pixels fail, neither destination nor mask changes, so both stores can be
        // skipped.
        if (_mm_movemask_epi8(fails) == 0xFFFF) return;
        const __m128i faded = ScalePixels(LoadPixels(sp), opacity);
        const __m128i destination = LoadPixels(dp);
        const __m128i composed = OverPixels(destination, faded);
        // fails is all ones or all zeros per pixel, so this keeps the old destination where the
        // test failed and takes the composed pixel elsewhere.
        StorePixels(dp, _mm_or_si128(_mm_and_si128(fails, destination), _mm_andnot_si128(fails, composed)));
        // Only a passing pixel whose faded alpha is still 255 puts the reference into the mask. A
        // translucent one is drawn but leaves the mask value, and since passing means reference <=
        // mask, a mask value can only fall or stay.
        const __m128i covers = _mm_andnot_si128(fails, _mm_cmpeq_epi32(_mm_and_si128(faded, opaque), opaque));
        StorePixels(mp, _mm_or_si128(_mm_and_si128(covers, reference), _mm_andnot_si128(covers, depth)));
    });
}

void CopyOpaque32Sse2(const TransferRowState&, std::uint8_t* d, const std::uint8_t* s, std::int32_t n) {
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    std::int32_t x = 0;
    for (; x + 8 <= n; x += 8) {
        StorePixels(d + 4 * x, _mm_or_si128(LoadPixels(s + 4 * x), opaque));
        StorePixels(d + 4 * x + 16, _mm_or_si128(LoadPixels(s + 4 * x + 16), opaque));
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
    // Value 0 adds nothing, whatever table[0] holds. Clearing the top byte of the entry leaves the
    // destination's alpha unchanged by the addition.
    auto entry = [table](std::uint8_t v) { return v != 0 ? table[v] & 0x00FFFFFFu : 0u; };
    std::int32_t x = 0;
    for (; x + 4 <= n; x += 4) {
        std::uint32_t four;
        std::memcpy(&four, s + x, 4);
        if (four == 0) continue;
        const __m128i add =
            _mm_setr_epi32(static_cast<int>(entry(s[x])), static_cast<int>(entry(s[x + 1])),
                           static_cast<int>(entry(s[x + 2])), static_cast<int>(entry(s[x + 3])));
        // The addition saturates per byte, so 0xF0 + 0x20 gives 0xFF and does not carry into the
        // next channel.
        StorePixels(d + 4 * x, _mm_adds_epu8(LoadPixels(d + 4 * x), add));
    }
    RampAdd32(state, d + 4 * x, s + x, n - x);
}
