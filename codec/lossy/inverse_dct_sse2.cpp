// The inverse DCT eight 16-bit lanes at a time. Products are summed in pairs into 32 bits, which
// is exact while every input of a pass stays within +-16383 (eight products of at most 2^28 - 1);
// a block outside that range goes to the plain form, so both forms always agree.
#include <emmintrin.h>

#include <algorithm>

#include "codec/lossy/block_reconstruction.h"
#include "codec/lossy/lossy_basis.h"

namespace {

constexpr std::int16_t kExactLimit = 16383;

// Pairs of basis values (B[k][u], B[k][u + 1]) for the lanes k = 0..3 and 4..7 of each even u:
// the row pass multiplies them by a broadcast pair of one input row.
struct RowPairs {
    __m128i low[4], high[4];
};
// Pairs (B[y][v], B[y][v + 1]) broadcast over the lanes, for each output row y and even v.
struct ColumnPairs {
    __m128i pair[8][4];
};

RowPairs MakeRowPairs() {
    RowPairs pairs;
    for (int p = 0; p < 4; ++p) {
        alignas(16) std::int16_t low[8], high[8];
        for (int k = 0; k < 4; ++k) {
            low[2 * k] = kIDCTBasis[k][2 * p];
            low[2 * k + 1] = kIDCTBasis[k][2 * p + 1];
            high[2 * k] = kIDCTBasis[k + 4][2 * p];
            high[2 * k + 1] = kIDCTBasis[k + 4][2 * p + 1];
        }
        pairs.low[p] = _mm_load_si128(reinterpret_cast<const __m128i*>(low));
        pairs.high[p] = _mm_load_si128(reinterpret_cast<const __m128i*>(high));
    }
    return pairs;
}

ColumnPairs MakeColumnPairs() {
    ColumnPairs pairs;
    for (int y = 0; y < 8; ++y)
        for (int p = 0; p < 4; ++p) {
            const auto b0 = static_cast<std::uint16_t>(kIDCTBasis[y][2 * p]);
            const auto b1 = static_cast<std::uint16_t>(kIDCTBasis[y][2 * p + 1]);
            pairs.pair[y][p] = _mm_set1_epi32(static_cast<int>(b0 | (static_cast<std::uint32_t>(b1) << 16)));
        }
    return pairs;
}

const RowPairs kRowPairs = MakeRowPairs();
const ColumnPairs kColumnPairs = MakeColumnPairs();

bool WithinExactRange(const __m128i* rows, int count) {
    __m128i high = rows[0], low = rows[0];
    for (int i = 1; i < count; ++i) {
        high = _mm_max_epi16(high, rows[i]);
        low = _mm_min_epi16(low, rows[i]);
    }
    const __m128i outside = _mm_or_si128(_mm_cmpgt_epi16(high, _mm_set1_epi16(kExactLimit)),
                                         _mm_cmplt_epi16(low, _mm_set1_epi16(-kExactLimit)));
    return _mm_movemask_epi8(outside) == 0;
}

__m128i BroadcastPair(__m128i row, int p) {
    switch (p) {
        case 0:
            return _mm_shuffle_epi32(row, 0x00);
        case 1:
            return _mm_shuffle_epi32(row, 0x55);
        case 2:
            return _mm_shuffle_epi32(row, 0xAA);
        default:
            return _mm_shuffle_epi32(row, 0xFF);
    }
}

}  // namespace

void InverseDCTBlockSSE2(std::int16_t* block, std::int32_t rowShift, std::int32_t columnShift, bool lowOnly) {
    const int n = lowOnly ? 4 : 8;
    __m128i rows[8];
    for (int v = 0; v < 8; ++v) rows[v] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * v));
    if (!WithinExactRange(rows, n)) {
        InverseDCTBlockPlain(block, rowShift, columnShift, lowOnly);
        return;
    }
    // Rows and columns of zeros add nothing: the passes run over the pairs that hold the others.
    const __m128i zero = _mm_setzero_si128();
    __m128i any = zero;
    int usedRows = 0;
    for (int v = 0; v < n; ++v) {
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(rows[v], zero)) != 0xFFFF) usedRows = v + 1;
        any = _mm_or_si128(any, rows[v]);
    }
    const int usedLanes = ~_mm_movemask_epi8(_mm_cmpeq_epi16(any, zero)) & 0xFFFF;
    const int usedColumns = usedLanes == 0 ? 0 : std::min(n, (31 - __builtin_clz(usedLanes)) / 2 + 1);
    const int rowPairs = (usedColumns + 1) / 2, columnPairs = (usedRows + 1) / 2;
    const __m128i rowCount = _mm_cvtsi32_si128(rowShift);
    const __m128i columnCount = _mm_cvtsi32_si128(columnShift);
    // Row pass: lanes k of middle[v] hold t[k][v].
    __m128i middle[8] = {zero, zero, zero, zero, zero, zero, zero, zero};
    for (int v = 0; v < usedRows; ++v) {
        __m128i low = zero, high = zero;
        for (int p = 0; p < rowPairs; ++p) {
            const __m128i pair = BroadcastPair(rows[v], p);
            low = _mm_add_epi32(low, _mm_madd_epi16(pair, kRowPairs.low[p]));
            high = _mm_add_epi32(high, _mm_madd_epi16(pair, kRowPairs.high[p]));
        }
        middle[v] = _mm_packs_epi32(_mm_sra_epi32(low, rowCount), _mm_sra_epi32(high, rowCount));
    }
    if (!WithinExactRange(middle, n)) {
        InverseDCTBlockPlain(block, rowShift, columnShift, lowOnly);
        return;
    }
    // Column pass: lanes x of output row y sum t[x][v] * B[y][v] over v.
    __m128i interleavedLow[4], interleavedHigh[4];
    for (int p = 0; p < columnPairs; ++p) {
        interleavedLow[p] = _mm_unpacklo_epi16(middle[2 * p], middle[2 * p + 1]);
        interleavedHigh[p] = _mm_unpackhi_epi16(middle[2 * p], middle[2 * p + 1]);
    }
    for (int y = 0; y < 8; ++y) {
        __m128i low = zero, high = zero;
        for (int p = 0; p < columnPairs; ++p) {
            low = _mm_add_epi32(low, _mm_madd_epi16(interleavedLow[p], kColumnPairs.pair[y][p]));
            high = _mm_add_epi32(high, _mm_madd_epi16(interleavedHigh[p], kColumnPairs.pair[y][p]));
        }
        const __m128i out =
            _mm_packs_epi32(_mm_sra_epi32(low, columnCount), _mm_sra_epi32(high, columnCount));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 8 * y), out);
    }
}
