// The vector forms of packing and key-frame output, sixteen pixels at a time.
#include <emmintrin.h>

#include "codec/lossy/block_reconstruction.h"
#include "codec/lossy/lossy_pixels.h"

namespace {

__m128i Load(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
void Store(void* p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

// Four 8x8 blocks follow one another as top left, top right, bottom left, bottom right, and a
// plane row joins the same row of two neighbours: row 11 starts at quarters + 2 * kBlockArea + 24.
// Packing saturates to -128..127 or 0..255, so samples need no clamping first.
void PlaceFullPlane(const std::int16_t* quarters, bool signedRange, std::uint8_t* plane, std::int32_t pitch) {
    for (std::uint32_t y = 0; y < 16; ++y) {
        const std::int16_t* left = quarters + (y >> 3) * 2 * kBlockArea + (y & 7) * 8;
        const __m128i a = Load(left), b = Load(left + kBlockArea);
        // The unsigned row number is widened before the product, since a negative pitch would wrap
        // in 32-bit unsigned arithmetic.
        Store(plane + static_cast<std::intptr_t>(y) * pitch,
              signedRange ? _mm_packs_epi16(a, b) : _mm_packus_epi16(a, b));
    }
}

// (a + b + 1) >> 1 on signed 16-bit lanes.
__m128i AverageSigned(__m128i a, __m128i b) {
    // The 16-bit sums would wrap on large inputs, so the caller clamps first. Halves round upwards
    // for negative sums too: -3 and 0 give -1.
    return _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(a, b), _mm_set1_epi16(1)), 1);
}

void PlaceHalfPlane(const std::int16_t* block, bool replicate, std::uint8_t* plane, std::int32_t pitch) {
    __m128i rows[8];
    // Clamping before averaging changes the result: 200 beside 100 gives (127 + 100 + 1) >> 1 =
    // 114, where averaging first would give 150, saturated to 127.
    for (std::uint32_t r = 0; r < 8; ++r)
        rows[r] =
            _mm_max_epi16(_mm_min_epi16(Load(block + 8 * r), _mm_set1_epi16(127)), _mm_set1_epi16(-128));
    const __m128i firstLane = _mm_set_epi16(0, 0, 0, 0, 0, 0, 0, -1);
    for (std::uint32_t y = 0; y < 16; ++y) {
        const std::uint32_t k = y >> 1;
        __m128i w = rows[k];
        __m128i odd = w;
        if (!replicate) {
            // Odd rows lie between two block rows: row 5 averages rows 2 and 3. Row 15 has no row
            // 8 to read and repeats row 7.
            if ((y & 1) != 0 && y < 15) w = AverageSigned(rows[k], rows[k + 1]);
            // Samples m - 1 beside samples m, sample 0 standing in for sample -1.
            const __m128i previous = _mm_or_si128(_mm_slli_si128(w, 2), _mm_and_si128(w, firstLane));
            odd = AverageSigned(previous, w);
        }
        const __m128i low = _mm_unpacklo_epi16(w, odd), high = _mm_unpackhi_epi16(w, odd);
        Store(plane + static_cast<std::intptr_t>(y) * pitch, _mm_packs_epi16(low, high));
    }
}

// 16-bit lanes of eight bytes: zero-extended, or sign-extended.
__m128i Unsigned16(__m128i bytes, bool high) {
    return high ? _mm_unpackhi_epi8(bytes, _mm_setzero_si128())
                : _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
}
__m128i Signed16(__m128i bytes, bool high) {
    // The byte fills both halves of its lane and the arithmetic shift drops the lower copy: 0xF0
    // becomes 0xF0F0, then 0xFFF0, or -16.
    return _mm_srai_epi16(high ? _mm_unpackhi_epi8(bytes, bytes) : _mm_unpacklo_epi8(bytes, bytes), 8);
}

struct Colours {
    __m128i b, g, r;
};
// Multiplies by shifts and additions, which byte-sized inputs keep well within 16 bits. With y =
// 100, u = 20 and v = 10, b is 100 + (140 >> 2) = 135, g is 100 - (120 >> 3) = 85 and r is 100 +
// (30 >> 1) = 115. Results may leave 0..255; the caller's packing saturates them.
Colours Convert(__m128i y, __m128i u, __m128i v) {
    const __m128i u7 = _mm_sub_epi16(_mm_slli_epi16(u, 3), u);
    const __m128i u3 = _mm_add_epi16(_mm_slli_epi16(u, 1), u);
    const __m128i v3 = _mm_add_epi16(_mm_slli_epi16(v, 1), v);
    const __m128i v6 = _mm_slli_epi16(v3, 1);
    return {_mm_add_epi16(y, _mm_srai_epi16(u7, 2)),
            _mm_sub_epi16(y, _mm_srai_epi16(_mm_add_epi16(u3, v6), 3)),
            _mm_add_epi16(y, _mm_srai_epi16(v3, 1))};
}

}  // namespace

// The block order depends on the layout: after the first plane's four blocks, half chroma takes
// one block per plane and puts the fourth plane at block 6, while full chroma takes four per plane
// and puts it at block 12. Chroma is packed as signed whatever layout.difference says.
void PackMacroblockSSE2(const std::int16_t* blocks, const LossyPackLayout& layout, std::uint8_t* destination,
                        std::int32_t pitch, std::uint32_t planeStride) {
    PlaceFullPlane(blocks, layout.difference, destination, pitch);
    if (layout.channels == 1) return;
    if (layout.halfChroma) {
        PlaceHalfPlane(blocks + 4 * kBlockArea, layout.replicateChroma, destination + planeStride, pitch);
        PlaceHalfPlane(blocks + 5 * kBlockArea, layout.replicateChroma, destination + 2 * planeStride, pitch);
    } else {
        PlaceFullPlane(blocks + 4 * kBlockArea, true, destination + planeStride, pitch);
        PlaceFullPlane(blocks + 8 * kBlockArea, true, destination + 2 * planeStride, pitch);
    }
    if (layout.channels == 4)
        PlaceFullPlane(blocks + (layout.halfChroma ? 6 : 12) * kBlockArea, layout.difference,
                       destination + 3 * planeStride, pitch);
}

void WriteKeyLineSSE2(std::uint8_t* destination, const std::uint8_t* line, std::uint32_t planeStride,
                      std::uint32_t width) {
    std::uint32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i y = Load(line + x), u = Load(line + planeStride + x);
        const __m128i v = Load(line + 2 * planeStride + x), a = Load(line + 3 * planeStride + x);
        const Colours low = Convert(Unsigned16(y, false), Signed16(u, false), Signed16(v, false));
        const Colours high = Convert(Unsigned16(y, true), Signed16(u, true), Signed16(v, true));
        const __m128i b = _mm_packus_epi16(low.b, high.b), g = _mm_packus_epi16(low.g, high.g);
        const __m128i r = _mm_packus_epi16(low.r, high.r);
        // Pairing b with g and r with a as bytes, then interleaving the pairs as 16-bit units,
        // yields b, g, r, a for each pixel.
        const __m128i bgLow = _mm_unpacklo_epi8(b, g), bgHigh = _mm_unpackhi_epi8(b, g);
        const __m128i raLow = _mm_unpacklo_epi8(r, a), raHigh = _mm_unpackhi_epi8(r, a);
        std::uint8_t* out = destination + 4 * x;
        Store(out, _mm_unpacklo_epi16(bgLow, raLow));
        Store(out + 16, _mm_unpackhi_epi16(bgLow, raLow));
        Store(out + 32, _mm_unpacklo_epi16(bgHigh, raHigh));
        Store(out + 48, _mm_unpackhi_epi16(bgHigh, raHigh));
    }
    // The remaining width % 16 pixels go through the plain form: a width of 35 leaves three,
    // starting at x = 32.
    WriteKeyLinePlain(destination + 4 * x, 4, line + x, planeStride, width - x);
}
