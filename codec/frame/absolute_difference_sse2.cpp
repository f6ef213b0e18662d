#include <emmintrin.h>

#include "codec/frame/absolute_difference.h"

std::uint64_t SumRowAbsoluteDifferenceSSE2(const std::uint8_t* a, const std::uint8_t* b, std::int32_t bytes,
                                           bool fourBytePixels) {
    // Fourth bytes are cleared in both rows, so they add nothing.
    const __m128i keep = fourBytePixels ? _mm_set1_epi32(0x00FFFFFF) : _mm_set1_epi32(-1);
    __m128i sums = _mm_setzero_si128();
    std::int32_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        const __m128i x = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)), keep);
        const __m128i y = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)), keep);
        sums = _mm_add_epi64(sums, _mm_sad_epu8(x, y));
    }
    const std::uint64_t vector =
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    // The rest starts on a pixel boundary: i is a multiple of 16.
    return vector + SumRowAbsoluteDifferencePlain(a + i, b + i, bytes - i, fourBytePixels);
}
