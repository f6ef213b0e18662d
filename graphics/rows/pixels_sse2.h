// The SSE2 pixel arithmetic that the row routines share: four 32-bit pixels per register, widened
// to 16-bit lanes two pixels at a time, with the scalar stores' rounding.
#pragma once
#include <emmintrin.h>

#include <cstdint>

inline __m128i LoadPixels(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

inline void StorePixels(void* p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

// Each pixel's alpha lane repeated over its four lanes.
inline __m128i SpreadAlpha(__m128i lanes) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(lanes, 0xFF), 0xFF);
}

inline __m128i OpacityOf(std::int32_t transparency) {
    return _mm_set1_epi16(static_cast<std::int16_t>(256 - transparency));
}

// Every byte × opacity / 256.
inline __m128i ScalePixels(__m128i pixels, __m128i opacity) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pixels, zero), opacity), 8);
    const __m128i high = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pixels, zero), opacity), 8);
    return _mm_packus_epi16(low, high);
}

// The over composition of four pixels: colour d × (256 − A) / 256 + s saturated, alpha
// 255 − (255 − alpha) × (256 − A) / 256. It also gives the cases A = 0 (added) and A = 255
// (replaced) and leaves d where s is 0.
inline __m128i OverPixels(__m128i d, __m128i s) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaByte = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i unit = _mm_set1_epi16(256);
    const __m128i flipped = _mm_xor_si128(d, alphaByte);
    const __m128i keepLow = _mm_sub_epi16(unit, SpreadAlpha(_mm_unpacklo_epi8(s, zero)));
    const __m128i keepHigh = _mm_sub_epi16(unit, SpreadAlpha(_mm_unpackhi_epi8(s, zero)));
    const __m128i low = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(flipped, zero), keepLow), 8);
    const __m128i high = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(flipped, zero), keepHigh), 8);
    const __m128i kept = _mm_xor_si128(_mm_packus_epi16(low, high), alphaByte);
    return _mm_adds_epu8(kept, _mm_andnot_si128(alphaByte, s));
}

// Whether all four pixels are 0 (they leave the destination as it is).
inline bool AllClear(__m128i pixels) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(pixels, _mm_setzero_si128())) == 0xFFFF;
}

// Whether all four pixels have alpha 255 (they replace the destination).
inline bool AllOpaque(__m128i pixels) {
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(pixels, opaque), opaque)) == 0xFFFF;
}

// The over store of four pixels into the destination at d.
inline void StoreOverPixels(std::uint8_t* d, __m128i source) {
    if (AllClear(source)) return;
    StorePixels(d, AllOpaque(source) ? source : OverPixels(LoadPixels(d), source));
}

// The faded store of four pixels: scaled by the opacity, then composed over d.
inline void StoreFadedPixels(std::uint8_t* d, __m128i source, __m128i opacity) {
    if (AllClear(source)) return;
    StorePixels(d, OverPixels(LoadPixels(d), ScalePixels(source, opacity)));
}
