// Fetch routines: one row of source pixels into 32-bit row-buffer pixels, read in place or
// sampled at 16.16 positions with the edge pixels repeated outside the source.
#include <algorithm>
#include <cstring>

#include "graphics/rows/transfer_rows.h"

// Widens a five-bit channel to eight bits. The ends map to 0 and 255, so a full channel stays
// full; an index must be masked to 0..31 first.
const std::uint8_t kExpand5[32] = {0,   8,   16,  24,  32,  41,  49,  57,  65,  74,  82,
                                   90,  98,  106, 115, 123, 131, 139, 148, 156, 164, 172,
                                   180, 189, 197, 205, 213, 222, 230, 238, 246, 255};

namespace {

std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Reads exactly three bytes, so the last pixel of a row causes no read past its end; alpha is set
// to 255.
std::uint32_t From24(const std::uint8_t* p) {
    return 0xFF000000u | std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16;
}

// Bit 15 is ignored. The lowest five bits become the lowest byte: 0x7C00 has only the top channel
// full and gives 0xFFFF0000.
std::uint32_t From16(const std::uint8_t* p) {
    const std::uint32_t w = p[0] | std::uint32_t{p[1]} << 8;
    return 0xFF000000u | kExpand5[w & 31] | std::uint32_t{kExpand5[(w >> 5) & 31]} << 8 |
           std::uint32_t{kExpand5[(w >> 10) & 31]} << 16;
}

// The source pixel nearest to (u, v), clamped into the source.
const std::uint8_t* Nearest(const TransferRowState& s, std::int32_t bytes) {
    // The shift rounds down, so u = 0x18000 (1.5) picks column 1 and any negative u ends at column
    // 0. The source must be at least one pixel wide and high, or the clamp bounds would cross.
    const std::int32_t iu = std::clamp(s.u >> 16, 0, s.sourceWidth - 1);
    const std::int32_t iv = std::clamp(s.v >> 16, 0, s.sourceHeight - 1);
    return s.sourceRows[iv] + static_cast<std::ptrdiff_t>(iu) * bytes;
}

// Reads at the current position before stepping, so the first pixel lies at the (u, v) found in
// the state, and the state has moved count steps by the end.
template <typename Convert>
void Sample(TransferRowState& s, std::uint32_t* out, std::int32_t count, std::int32_t bytes,
            Convert convert) {
    for (std::int32_t x = 0; x < count; ++x) {
        out[x] = convert(Nearest(s, bytes));
        StepPosition(s);
    }
}

}  // namespace

// An alphaFill of 0 keeps the source's alpha, while 0xFF000000 makes every pixel opaque.
void FetchRow32(TransferRowState& state, std::uint32_t* out, const std::uint8_t* source, std::int32_t count) {
    for (std::int32_t x = 0; x < count; ++x) out[x] = Load32(source + 4 * x) | state.alphaFill;
}

void FetchRow24(TransferRowState&, std::uint32_t* out, const std::uint8_t* source, std::int32_t count) {
    for (std::int32_t x = 0; x < count; ++x) out[x] = From24(source + 3 * x);
}

void FetchRow16(TransferRowState&, std::uint32_t* out, const std::uint8_t* source, std::int32_t count) {
    for (std::int32_t x = 0; x < count; ++x) out[x] = From16(source + 2 * x);
}

// The table entry is used whole, so alpha comes from the table too.
void FetchRow8(TransferRowState& state, std::uint32_t* out, const std::uint8_t* source, std::int32_t count) {
    for (std::int32_t x = 0; x < count; ++x) out[x] = state.colourTable[source[x]];
}

// The source pointer is unused, because rows are picked from the state's sourceRows at each
// position.
void SampleNearest32(TransferRowState& state, std::uint32_t* out, const std::uint8_t*, std::int32_t count) {
    const std::uint32_t fill = state.alphaFill;
    Sample(state, out, count, 4, [fill](const std::uint8_t* p) { return Load32(p) | fill; });
}

void SampleNearest24(TransferRowState& state, std::uint32_t* out, const std::uint8_t*, std::int32_t count) {
    Sample(state, out, count, 3, From24);
}

void SampleNearest16(TransferRowState& state, std::uint32_t* out, const std::uint8_t*, std::int32_t count) {
    Sample(state, out, count, 2, From16);
}

void SampleNearest8(TransferRowState& state, std::uint32_t* out, const std::uint8_t*, std::int32_t count) {
    const std::uint32_t* table = state.colourTable;
    Sample(state, out, count, 1, [table](const std::uint8_t* p) { return table[*p]; });
}

// The scalar reference for the vector samplers, which must give the same bytes; a change of
// rounding here has to be made there too.
void SampleBilinear32(TransferRowState& s, std::uint32_t* out, const std::uint8_t*, std::int32_t count) {
    const std::int32_t lastColumn = s.sourceWidth - 1, lastRow = s.sourceHeight - 1;
    for (std::int32_t x = 0; x < count; ++x) {
        const std::int32_t iu = s.u >> 16, iv = s.v >> 16;
        // Both neighbours are clamped separately, so beyond an edge they are the same column and
        // the weight has no effect.
        const std::int32_t u0 = std::clamp(iu, 0, lastColumn), u1 = std::clamp(iu + 1, 0, lastColumn);
        const std::uint8_t* top = s.sourceRows[std::clamp(iv, 0, lastRow)];
        const std::uint8_t* bottom = s.sourceRows[std::clamp(iv + 1, 0, lastRow)];
        // Weights keep 15 bits, so that they fit the signed 16-bit lanes of the vector routines.
        const std::int32_t fx = (s.u & 0xFFFF) >> 1, fy = (s.v & 0xFFFF) >> 1;
        std::uint32_t pixel = 0;
        for (int k = 0; k < 4; ++k) {
            const std::int32_t p00 = top[4 * u0 + k], p10 = top[4 * u1 + k];
            const std::int32_t p01 = bottom[4 * u0 + k], p11 = bottom[4 * u1 + k];
            // The shift rounds down for falling values too. With fx = 8192 (a quarter), 100 to 200
            // gives 125, and 10 to 9 gives 9. The result stays between its neighbours, so no clamp
            // is needed before packing.
            const std::int32_t upper = p00 + (((p10 - p00) * fx) >> 15);
            const std::int32_t lower = p01 + (((p11 - p01) * fx) >> 15);
            pixel |= static_cast<std::uint32_t>(upper + (((lower - upper) * fy) >> 15)) << (8 * k);
        }
        out[x] = pixel | s.alphaFill;
        StepPosition(s);
    }
}
