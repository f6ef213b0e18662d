// Pixel steps of the lossy image frame after the block transform: packing a macroblock's blocks
// into scan lines, colour conversion from Y, U, V to blue, green and red, and the half-pixel
// prediction of a 16-pixel line from a reference.
//
// Scan lines hold four bytes Y, U, V, A per pixel for images of 3 and 4 channels (converted in
// place to B, G, R, A), and one byte Y for single-channel images.
#pragma once
#include <cstdint>

struct LossyPackLayout {
    std::uint32_t channels;  // 1, 3 or 4
    bool halfChroma;         // one 8 x 8 block each of U and V per macroblock
    bool difference;         // luminance and alpha are signed half differences
    bool replicateChroma;    // half-resolution chroma replicated instead of interpolated
};

// Packs the macroblock's block buffers (64 values each, in the frame's block order) into 16
// scan lines of `pitch` bytes from `destination`, saturating each to a byte.
void PackMacroblock(const std::int16_t* blocks, const LossyPackLayout& layout, std::uint8_t* destination,
                    std::int32_t pitch);

// Converts Y, U, V of `width` pixels in place to B, G, R (A kept), clamped to 0..255 for a key
// frame (unsigned Y) or to -128..127 for a difference frame (signed Y).
void ConvertLine(std::uint8_t* pixels, std::uint32_t width, bool difference);
// Writes the converted key-frame pixels of a Y, U, V, A line: B, G, R (and A with `alpha`) to
// bytes 0 to 2 (3) of destination pixels `step` bytes apart.
void WriteKeyLine(std::uint8_t* destination, std::uint32_t step, const std::uint8_t* pixels,
                  std::uint32_t width, bool alpha);
// destination byte k = clamp(destination + 2 * value, 0, 255) for the first `bytes` of each
// pixel, values signed and `step` bytes apart in the destination, four in the source.
void AddDoubled(std::uint8_t* destination, std::uint32_t step, const std::uint8_t* values,
                std::uint32_t width, std::uint32_t bytes);
// Adds to a predicted line of 32-bit pixels twice the unclamped conversion of a Y, U, V, A line
// (all signed), every byte clamped to 0..255.
void AddDoubledConversion(std::uint8_t* destination, const std::uint8_t* prediction,
                          const std::uint8_t* pixels, std::uint32_t width);

// A reference line for half-pixel prediction: the line p, the line below it q (p itself on the
// reference's last line), and whether the 16 pixels end at the reference's right edge, where
// the pixel beyond the last is the last itself.
struct PredictionSource {
    const std::uint8_t* line;
    const std::uint8_t* below;
    bool atRightEdge;
};
// Predicts 16 pixels of four bytes into `out` in half-pixel mode 0 to 3 (bit 0 horizontal half,
// bit 1 vertical half), averages rounding up.
void PredictLine(std::uint8_t* out, const PredictionSource& source, std::uint32_t mode);
// out = avg(out, other) rounding up, byte by byte.
void AverageInto(std::uint8_t* out, const std::uint8_t* other, std::uint32_t bytes);
