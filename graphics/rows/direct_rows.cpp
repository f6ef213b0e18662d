// Whole-row routines of untransformed transfers that need no row buffer: copies, conversions
// between 24 and 32 bits, palette look-ups of 8-bit sources, and the two-colour ramp added or
// composed onto 24- and 32-bit rows.
#include <algorithm>
#include <cstring>

#include "graphics/rows/transfer_rows.h"

namespace {

std::uint32_t Entry(const TransferRowState& s, std::uint8_t index) {
    return s.palette[index];
}

// Stores the low byte first and touches exactly three bytes; a four-byte store would overwrite the
// first byte of the next 24-bit pixel.
void Put24(std::uint8_t* d, std::uint32_t pixel) {
    d[0] = static_cast<std::uint8_t>(pixel);
    d[1] = static_cast<std::uint8_t>(pixel >> 8);
    d[2] = static_cast<std::uint8_t>(pixel >> 16);
}

// Goes through memcpy because d is a plain byte pointer and need not be aligned for a 32-bit
// store.
void Put32(std::uint8_t* d, std::uint32_t pixel) {
    std::memcpy(d, &pixel, 4);
}

// Each channel saturates on its own: 200 + 100 gives 255 with no carry into its neighbour. The top
// byte of pixel is ignored, and so the fourth byte of a 32-bit destination stays as it was.
void AddColour(std::uint8_t* d, std::uint32_t pixel) {
    for (int k = 0; k < 3; ++k)
        d[k] = static_cast<std::uint8_t>(std::min(255u, d[k] + ((pixel >> (8 * k)) & 0xFF)));
}

}  // namespace

// The four copies differ only in bytes per pixel. The rows must not overlap, as memcpy requires,
// and n must not be negative, since the cast to size_t would turn it into a huge length.
void CopyBytes8(const TransferRowState&, std::uint8_t* d, const std::uint8_t* s, std::int32_t n) {
    std::memcpy(d, s, static_cast<std::size_t>(n));
}

void CopyBytes16(const TransferRowState&, std::uint8_t* d, const std::uint8_t* s, std::int32_t n) {
    std::memcpy(d, s, static_cast<std::size_t>(n) * 2);
}

void CopyBytes24(const TransferRowState&, std::uint8_t* d, const std::uint8_t* s, std::int32_t n) {
    std::memcpy(d, s, static_cast<std::size_t>(n) * 3);
}

void CopyBytes32(const TransferRowState&, std::uint8_t* d, const std::uint8_t* s, std::int32_t n) {
    std::memcpy(d, s, static_cast<std::size_t>(n) * 4);
}

// Forces alpha to 255 whatever the source holds in its top byte, where CopyBytes32 would carry
// that byte over.
void CopyOpaque32(const TransferRowState&, std::uint8_t* d, const std::uint8_t* s, std::int32_t n) {
    for (std::int32_t x = 0; x < n; ++x) {
        std::uint32_t pixel;
        std::memcpy(&pixel, s + 4 * x, 4);
        Put32(d + 4 * x, pixel | 0xFF000000u);
    }
}

// Pixels equal to the key index are not written, so the destination shows through there.
void CopyKey8(const TransferRowState& state, std::uint8_t* d, const std::uint8_t* s, std::int32_t n) {
    for (std::int32_t x = 0; x < n; ++x)
        if (s[x] != state.keyIndex) d[x] = s[x];
}

// The rows must be separate: the output advances four bytes for every three read, so converting in
// place would overwrite source pixels before they are read.
void Convert24To32(const TransferRowState&, std::uint8_t* d, const std::uint8_t* s, std::int32_t n) {
    for (std::int32_t x = 0; x < n; ++x) {
        std::memcpy(d + 4 * x, s + 3 * x, 3);
        d[4 * x + 3] = 255;
    }
}

// Takes the first three bytes of each pixel and drops the fourth, the alpha; the channel order
// stays the same.
void Convert32To24(const TransferRowState&, std::uint8_t* d, const std::uint8_t* s, std::int32_t n) {
    for (std::int32_t x = 0; x < n; ++x) std::memcpy(d + 3 * x, s + 4 * x, 3);
}

void Palette8To24(const TransferRowState& state, std::uint8_t* d, const std::uint8_t* s, std::int32_t n) {
    for (std::int32_t x = 0; x < n; ++x) Put24(d + 3 * x, Entry(state, s[x]));
}

void Palette8To32(const TransferRowState& state, std::uint8_t* d, const std::uint8_t* s, std::int32_t n) {
    for (std::int32_t x = 0; x < n; ++x) Put32(d + 4 * x, Entry(state, s[x]) | 0xFF000000u);
}

void PaletteKey8To24(const TransferRowState& state, std::uint8_t* d, const std::uint8_t* s, std::int32_t n) {
    for (std::int32_t x = 0; x < n; ++x)
        if (s[x] != state.keyIndex) Put24(d + 3 * x, Entry(state, s[x]));
}

void PaletteKey8To32(const TransferRowState& state, std::uint8_t* d, const std::uint8_t* s, std::int32_t n) {
    for (std::int32_t x = 0; x < n; ++x)
        if (s[x] != state.keyIndex) Put32(d + 4 * x, Entry(state, s[x]));
}

// Adds two table look-ups per channel, so the row loop needs no multiplication: the source's share
// comes from colourTable, the destination's from tone2. The sum is narrowed without saturation, so
// the two tables must be built to total at most 255; shares of 50 and 100 give 150. kBytes is only
// the destination stride, and with 4 the alpha byte is left alone.
template <int kBytes>
void PaletteFaded(const TransferRowState& state, std::uint8_t* d, const std::uint8_t* s, std::int32_t n) {
    for (std::int32_t x = 0; x < n; ++x) {
        if (s[x] == state.keyIndex) continue;
        const std::uint32_t scaled = state.colourTable[s[x]];
        std::uint8_t* p = d + kBytes * x;
        for (int k = 0; k < 3; ++k)
            p[k] = static_cast<std::uint8_t>(((scaled >> (8 * k)) & 0xFF) + state.tone2[p[k]]);
    }
}

void PaletteFaded8To24(const TransferRowState& state, std::uint8_t* d, const std::uint8_t* s,
                       std::int32_t n) {
    PaletteFaded<3>(state, d, s, n);
}

void PaletteFaded8To32(const TransferRowState& state, std::uint8_t* d, const std::uint8_t* s,
                       std::int32_t n) {
    PaletteFaded<4>(state, d, s, n);
}

// Source bytes are indices into colourTable. Index 0 is skipped, which loses nothing with a table
// from BuildRampTable, as its entry 0 is 0 and would add nothing.
void RampAdd24(const TransferRowState& state, std::uint8_t* d, const std::uint8_t* s, std::int32_t n) {
    for (std::int32_t x = 0; x < n; ++x)
        if (s[x] != 0) AddColour(d + 3 * x, state.colourTable[s[x]]);
}

void RampAdd32(const TransferRowState& state, std::uint8_t* d, const std::uint8_t* s, std::int32_t n) {
    for (std::int32_t x = 0; x < n; ++x)
        if (s[x] != 0) AddColour(d + 4 * x, state.colourTable[s[x]]);
}

// Hands each non-zero sample's table entry to the over store as a single pixel. The entry has to
// carry colour already scaled by its coverage, with that coverage in the top byte, which is how
// BuildRampTable lays it out.
void RampOver24(const TransferRowState& state, std::uint8_t* d, const std::uint8_t* s, std::int32_t n) {
    for (std::int32_t x = 0; x < n; ++x)
        if (s[x] != 0) StoreOver24(state, d + 3 * x, &state.colourTable[s[x]], nullptr, 1);
}

void RampOver32(const TransferRowState& state, std::uint8_t* d, const std::uint8_t* s, std::int32_t n) {
    for (std::int32_t x = 0; x < n; ++x)
        if (s[x] != 0) StoreOver32(state, d + 4 * x, &state.colourTable[s[x]], nullptr, 1);
}

// Fills all 256 entries with premultiplied colour and alpha, so that the row routines need one
// look-up per pixel. The form selects the rounding: with c2 = 255, c1 = 0 and transparency 0,
// entry 255 has channel 253 in the plain form and 254 in the others, and alpha 255 in both.
void BuildRampTable(std::uint32_t table[256], std::uint32_t colour1, std::uint32_t colour2,
                    std::int32_t transparency, TransferForm form) {
    // Opacity runs from 0 to 256 rather than 255, so full opacity divides out exactly.
    // Transparency of 256 or more makes every entry 0, and a negative one counts as 0.
    const auto opacity = static_cast<std::uint32_t>(256 - std::clamp(transparency, 0, 256));
    // The ramp colour of entry i, channel k: (256·c1 + i·(c2 − c1)) / 256, never negative.
    auto ramp = [&](std::int32_t i, int k) {
        const auto c1 = static_cast<std::int32_t>((colour1 >> (8 * k)) & 0xFF);
        const auto c2 = static_cast<std::int32_t>((colour2 >> (8 * k)) & 0xFF);
        return static_cast<std::uint32_t>((256 * c1 + i * (c2 - c1)) / 256);
    };
    for (std::int32_t i = 0; i < 256; ++i) {
        // At most 255 · 256 = 65280, so its product with a ramp value of up to 255 still fits in
        // 32 bits.
        const std::uint32_t coverage = static_cast<std::uint32_t>(i) * opacity;
        std::uint32_t entry = (coverage / 256) << 24;
        for (int k = 0; k < 3; ++k) {
            // The plain form rounds to nearest and stops one step short of colour2; the others
            // take step i + 1, so entry 255 uses colour2 itself, and truncate. Either way the
            // channel stays below 256 and cannot spill into the next one.
            const std::uint32_t channel = form == TransferForm::kPlain
                                              ? (ramp(i, k) * coverage + 32768) / 65536
                                              : (ramp(i + 1, k) * coverage) >> 16;
            entry |= channel << (8 * k);
        }
        table[i] = entry;
    }
}
