// Pixel steps of the lossy image frame after the block transform: packing a macroblock's blocks
// into scan lines, colour conversion from Y, U, V to blue, green and red, and the half-pixel
// prediction of a 16-pixel line from a reference.
//
// A scan line is planar: `planeStride` bytes of Y, then of U, V and A for images of 3 and 4
// channels (converted in place to B, G, R, A), only Y for single-channel images. The vector forms
// give the plain forms' bytes exactly.
#pragma once
#include <cstdint>

struct LossyPackLayout {
    std::uint32_t channels;  // 1, 3 or 4
    bool halfChroma;         // one 8 x 8 block each of U and V per macroblock
    bool difference;         // luminance and alpha are signed half differences
    bool replicateChroma;    // half-resolution chroma replicated instead of interpolated
};

// Packs the macroblock's block buffers (64 values each, in the frame's block order) into 16
// scan lines `pitch` bytes apart from `destination`, each value saturated to a byte: luminance
// and alpha to 0..255 (-128..127 for a difference frame), U and V to -128..127.
void PackMacroblockPlain(const std::int16_t* blocks, const LossyPackLayout& layout, std::uint8_t* destination,
                         std::int32_t pitch, std::uint32_t planeStride);
void PackMacroblockSSE2(const std::int16_t* blocks, const LossyPackLayout& layout, std::uint8_t* destination,
                        std::int32_t pitch, std::uint32_t planeStride);
void PackMacroblock(const std::int16_t* blocks, const LossyPackLayout& layout, std::uint8_t* destination,
                    std::int32_t pitch, std::uint32_t planeStride);

// Writes a key-frame scan line's converted pixels (unsigned Y, signed U and V, clamped to
// 0..255) as B, G, R to bytes 0 to 2 of destination pixels `step` bytes apart; 32-bit pixels
// also take the A plane in byte 3.
void WriteKeyLinePlain(std::uint8_t* destination, std::uint32_t step, const std::uint8_t* line,
                       std::uint32_t planeStride, std::uint32_t width);
void WriteKeyLineSSE2(std::uint8_t* destination, const std::uint8_t* line, std::uint32_t planeStride,
                      std::uint32_t width);
void WriteKeyLine(std::uint8_t* destination, std::uint32_t step, const std::uint8_t* line,
                  std::uint32_t planeStride, std::uint32_t width);

// Converts a difference scan line in place to B, G, R (A kept), all signed, clamped to
// -128..127.
void ConvertDifferenceLine(std::uint8_t* line, std::uint32_t planeStride, std::uint32_t width);
// destination byte k = clamp(destination + 2 * value, 0, 255) for planes k < `bytes` of a
// converted difference line, destination pixels `step` bytes apart.
void AddDoubled(std::uint8_t* destination, std::uint32_t step, const std::uint8_t* line,
                std::uint32_t planeStride, std::uint32_t width, std::uint32_t bytes);
// Adds to a predicted line of 32-bit pixels twice the unclamped conversion of a difference scan
// line (Y, U, V, A all signed), every byte clamped to 0..255.
void AddDoubledConversion(std::uint8_t* destination, const std::uint8_t* prediction, const std::uint8_t* line,
                          std::uint32_t planeStride, std::uint32_t width);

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
