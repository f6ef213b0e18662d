#include <emmintrin.h>

#include <cstdlib>

#include "codec/frame/absolute_difference.h"

std::uint64_t SumAbsoluteDifferenceSSE2(const AbsoluteDifferenceBlock& block) {
    // Fourth bytes are cleared in both pictures, so they add nothing.
    const __m128i keep = block.fourBytePixels ? _mm_set1_epi32(0x00FFFFFF) : _mm_set1_epi32(-1);
    const std::int32_t whole = block.bytes & ~15;
    __m128i sums = _mm_setzero_si128();
    std::uint64_t rest = 0;
    for (std::int32_t y = 0; y < block.rows; ++y) {
        const std::uint8_t* a = block.a + static_cast<std::intptr_t>(y) * block.pitchA;
        const std::uint8_t* b = block.b + static_cast<std::intptr_t>(y) * block.pitchB;
        for (std::int32_t i = 0; i < whole; i += 16) {
            const __m128i x = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)), keep);
            const __m128i z = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)), keep);
            sums = _mm_add_epi64(sums, _mm_sad_epu8(x, z));
        }
        // The rest of the row starts on a pixel boundary: `whole` is a multiple of 16.
        for (std::int32_t i = whole; i < block.bytes; ++i)
            if (!block.fourBytePixels || (i & 3) != 3)
                rest += static_cast<std::uint64_t>(std::abs(a[i] - b[i]));
    }
    return rest + static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
           static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
}
