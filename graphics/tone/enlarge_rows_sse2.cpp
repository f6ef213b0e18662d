// SSE2 rows of the interpolating doubling: the rounded-up byte average, four pixels at a time.
#include <emmintrin.h>

#include "graphics/tone/enlarge_rows.h"

void AverageRowsSse2(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, std::size_t bytes) {
    std::size_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_avg_epu8(x, y));
    }
    AverageRows(out + i, a + i, b + i, bytes - i);
}

void InterpolateRowSse2(std::uint8_t* out, const std::uint8_t* in, std::int32_t width) {
    // Pixel 0 has no left neighbour: the reference does the first pixel, the registers the rest.
    InterpolateRow(out, in, width < 1 ? 0 : 1);
    std::int32_t x = 1;
    for (; x + 4 <= width; x += 4) {
        const __m128i current = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x));
        const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * (x - 1)));
        const __m128i between = _mm_avg_epu8(left, current);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * x), _mm_unpacklo_epi32(between, current));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * x + 16), _mm_unpackhi_epi32(between, current));
    }
    InterpolateRow(out, in, width, x);
}
