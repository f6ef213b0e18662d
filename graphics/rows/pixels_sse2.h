// The SSE2 pixel arithmetic that the row routines share: four 32-bit pixels per register, widened
// to 16-bit lanes two pixels at a time, with the scalar stores' rounding.
#pragma once
#include <emmintrin.h>

#include <cstdint>

#include "graphics/rows/pixel_lanes.h"

inline __m128i LoadPixels(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

inline void StorePixels(void* p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

// The SSE2 lane instructions of the shared pixel arithmetic (pixel_lanes.h).
struct Lanes128 {
    using V = __m128i;
    static V Zero() { return _mm_setzero_si128(); }
    static V Set32(std::uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
    static V Set16(std::int16_t v) { return _mm_set1_epi16(v); }
    static V And(V a, V b) { return _mm_and_si128(a, b); }
    static V AndNot(V a, V b) { return _mm_andnot_si128(a, b); }
    static V Xor(V a, V b) { return _mm_xor_si128(a, b); }
    static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V Subtract16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V AddSaturated8(V a, V b) { return _mm_adds_epu8(a, b); }
    static V Multiply16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V MultiplyHigh16(V a, V b) { return _mm_mulhi_epi16(a, b); }
    static V ShiftLeft16(V a, int n) { return _mm_slli_epi16(a, n); }
    static V ShiftRight16(V a, int n) { return _mm_srli_epi16(a, n); }
    static V ShiftRight32(V a, int n) { return _mm_srli_epi32(a, n); }
    static V UnpackLow8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
    static V UnpackHigh8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
    static V UnpackLow16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
    static V UnpackLow32(V a, V b) { return _mm_unpacklo_epi32(a, b); }
    static V UnpackHigh32(V a, V b) { return _mm_unpackhi_epi32(a, b); }
    static V PackUnsigned16(V a, V b) { return _mm_packus_epi16(a, b); }
    static V PackSigned32(V a, V b) { return _mm_packs_epi32(a, b); }
    template <int M>
    static V ShuffleLow16(V a) {
        return _mm_shufflelo_epi16(a, M);
    }
    template <int M>
    static V ShuffleHigh16(V a) {
        return _mm_shufflehi_epi16(a, M);
    }
    template <int A, int B, int C, int D>
    static V Shuffle32(V a) {
        return _mm_shuffle_epi32(a, _MM_SHUFFLE(A, B, C, D));
    }
};

inline __m128i OpacityOf(std::int32_t transparency) {
    return _mm_set1_epi16(static_cast<std::int16_t>(256 - transparency));
}

inline __m128i ScalePixels(__m128i pixels, __m128i opacity) {
    return ScaleLanes<Lanes128>(pixels, opacity);
}

inline __m128i OverPixels(__m128i d, __m128i s) {
    return OverLanes<Lanes128>(d, s);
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
