/*
 * Blends bytes half and half with the average of their two neighbours, left and right or above and
 * below, sixteen at a time. Both kernels use one rounding-down average, first on the neighbours
 * and then with the middle; another order would change the rounding. Bytes that do not fill a
 * vector are finished by plain arithmetic.
 */
#include <emmintrin.h>

#include "codec/frame/smooth_rows.h"

namespace {

// The byte average of the instruction rounds up; taking away the low bit of a ^ b rounds down.
inline __m128i AverageDown(__m128i a, __m128i b) {
    // For 1 and 2 the instruction gives 2; the low bit of their xor is 1, and 2 - 1 = 1 is (1 + 2)
    // >> 1.
    const __m128i up = _mm_avg_epu8(a, b);
    const __m128i carry = _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1));
    return _mm_sub_epi8(up, carry);
}

}  // namespace

void SmoothRowAcrossSSE2(std::uint8_t* destination, const std::uint8_t* source, std::int32_t width) {
    const std::int32_t bytes = width * 4;
    std::int32_t i = 4;
    // The right neighbours end at byte i + 19, hence the bound four bytes early. Seven pixels are
    // 28 bytes: one pass covers 4 to 19, the byte loop 20 to 23.
    for (; i + 16 <= bytes - 4; i += 16) {
        const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i - 4));
        const __m128i middle = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i),
                         AverageDown(middle, AverageDown(left, right)));
    }
    // The rest and the two end pixels through the plain form, which reads only the source.
    for (std::int32_t k = 0; k < 4; ++k) {
        destination[k] = source[k];
        destination[bytes - 4 + k] = source[bytes - 4 + k];
    }
    for (; i < bytes - 4; ++i)
        destination[i] = static_cast<std::uint8_t>(
            (source[i] + ((static_cast<std::uint32_t>(source[i - 4]) + source[i + 4]) >> 1)) >> 1);
}

void SmoothRowDownSSE2(std::uint8_t* destination, const std::uint8_t* above, const std::uint8_t* middle,
                       const std::uint8_t* below, std::int32_t bytes) {
    std::int32_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + i));
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(middle + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), AverageDown(m, AverageDown(a, b)));
    }
    SmoothRowDownPlain(destination + i, above + i, middle + i, below + i, bytes - i);
}
