/*
 * Restores and stores blocks of 8 by 8 samples in 16-byte registers. Restoration forms running
 * sums along the rows and then down the columns, with the carry bytes and the line holding the
 * edge values from one call to the next. Storing weaves the restored planes into 32-bit pixels.
 * Loads and stores are unaligned, so the buffers need no particular alignment.
 */
#include "codec/image/lossless_sse2.h"

#include <emmintrin.h>

#include <cassert>

namespace {

inline __m128i Load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void Store(std::uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// The last byte of each half.
inline std::uint8_t LowLast(__m128i v) {
    // Word 3 holds bytes 6 and 7 of the register, and the shift leaves byte 7.
    return static_cast<std::uint8_t>(_mm_extract_epi16(v, 3) >> 8);
}
inline std::uint8_t HighLast(__m128i v) {
    return static_cast<std::uint8_t>(_mm_extract_epi16(v, 7) >> 8);
}

}  // namespace

void RestorePlane8SSE2(std::uint8_t* plane, std::uint8_t* carry, std::uint8_t* line, bool horizontal,
                       bool vertical) {
    // Two rows to a register.
    __m128i rows[4];
    for (std::uint32_t i = 0; i < 4; ++i) {
        __m128i q = Load(plane + 16 * i);
        if (horizontal) {
            // Three shifted additions make the running sum, each doubling the number of bytes
            // summed. A row of eight ones becomes 1, 2, 2, 2 and so on, then 1, 2, 3, 4, 4, 4, 4,
            // 4, then 1 to 8. The 64-bit shifts keep the two rows of a register apart.
            q = _mm_add_epi8(q, _mm_slli_epi64(q, 8));
            q = _mm_add_epi8(q, _mm_slli_epi64(q, 16));
            q = _mm_add_epi8(q, _mm_slli_epi64(q, 32));
            // The carry of each row is spread over all eight bytes of its own half, because it
            // belongs to every partial sum of that row.
            const __m128i start = _mm_unpacklo_epi64(_mm_set1_epi8(static_cast<char>(carry[2 * i])),
                                                     _mm_set1_epi8(static_cast<char>(carry[2 * i + 1])));
            q = _mm_add_epi8(q, start);
        }
        // Carries are taken before the vertical pass, so they hold the horizontal sums alone. They
        // are renewed even without horizontal prediction, for a following block that may use it.
        carry[2 * i] = LowLast(q);
        carry[2 * i + 1] = HighLast(q);
        rows[i] = q;
    }
    if (vertical) {
        __m128i above = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(line));
        above = _mm_unpacklo_epi64(above, above);
        for (__m128i& q : rows) {
            // The lower half is added to the upper, then the row above to both. The finished upper
            // half, doubled, is the row above for the next pair, which is why the registers must
            // go in order.
            q = _mm_add_epi8(q, _mm_slli_si128(q, 8));
            q = _mm_add_epi8(q, above);
            above = _mm_unpackhi_epi64(q, q);
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(line), above);
    }
    for (std::uint32_t i = 0; i < 4; ++i) Store(plane + 16 * i, rows[i]);
}

void StoreRows8SSE2(const std::uint8_t* planes, std::uint32_t channels, std::uint8_t* target,
                    std::int32_t pitch, std::uint32_t rows) {
    assert(channels == 3 || channels == 4);
    constexpr std::uint32_t kArea = kLosslessVectorSide * kLosslessVectorSide;
    // Three planes keep byte 3 of the destination pixels; with four the mask is zero and nothing
    // of the old pixel remains.
    const __m128i kept = channels == 3 ? _mm_set1_epi32(static_cast<int>(0xFF000000u)) : _mm_setzero_si128();
    for (std::uint32_t y = 0; y < rows; ++y) {
        const std::uint8_t* in = planes + y * kLosslessVectorSide;
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
        const __m128i g = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + kArea));
        const __m128i r = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 2 * kArea));
        const __m128i a = channels == 4 ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 3 * kArea))
                                        : _mm_setzero_si128();
        // Pairing bytes and then 16-bit words gives b, g, r, a for each pixel, with pixels 0 to 3
        // on the left and 4 to 7 on the right. Each row writes 32 bytes, so the target must have
        // room for eight full pixels.
        const __m128i bg = _mm_unpacklo_epi8(b, g);
        const __m128i ra = _mm_unpacklo_epi8(r, a);
        std::uint8_t* out = target + static_cast<std::intptr_t>(y) * pitch;
        const __m128i left = _mm_unpacklo_epi16(bg, ra);
        const __m128i right = _mm_unpackhi_epi16(bg, ra);
        Store(out, _mm_or_si128(_mm_and_si128(Load(out), kept), left));
        Store(out + 16, _mm_or_si128(_mm_and_si128(Load(out + 16), kept), right));
    }
}
