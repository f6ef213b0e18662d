/*
 * Turns a macroblock's reconstructed blocks into planar scan lines, then turns those lines into B,
 * G, R, A pixels. Packing comes first, since the line steps read planes that lie `planeStride`
 * bytes apart. Key lines are converted and written directly. Difference lines are either converted
 * in place and added to the destination by `AddDoubled`, or handed unconverted to
 * `AddDoubledConversion`, which does its own conversion over a predicted line. `PredictLine`
 * builds such a prediction and `AverageInto` blends a second one into it. No state is kept between
 * calls.
 */
#include "codec/lossy/lossy_pixels.h"

#include <algorithm>
#include <cassert>

#include "codec/lossy/block_reconstruction.h"
#include "foundation/system/processor.h"

namespace {

// A signed result is stored as its two's complement byte, to be read back with `Signed`: -200
// clamps to -128 and is stored as 0x80.
std::uint8_t Saturate(std::int16_t v, bool signedRange) {
    return signedRange
               ? static_cast<std::uint8_t>(static_cast<std::int8_t>(std::clamp<std::int32_t>(v, -128, 127)))
               : static_cast<std::uint8_t>(std::clamp<std::int32_t>(v, 0, 255));
}
std::int32_t Signed(std::uint8_t byte) {
    return static_cast<std::int8_t>(byte);
}
std::uint8_t Average(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>((a + b + 1) >> 1);
}
// Ties round towards plus infinity for negative sums too: -1 and -2 give (-2) >> 1 = -1.
std::int32_t AverageSigned(std::int32_t a, std::int32_t b) {
    return (a + b + 1) >> 1;
}

// One plane's 16 lines from four 8 x 8 blocks (top left, top right, bottom left, bottom right).
void PlaceFullPlane(const std::int16_t* quarters, bool signedRange, std::uint8_t* plane, std::int32_t pitch) {
    for (std::uint32_t y = 0; y < 16; ++y) {
        // Widening `y` to a signed type keeps the product signed, so a negative pitch steps
        // backwards; unsigned 32-bit arithmetic would wrap.
        std::uint8_t* line = plane + static_cast<std::intptr_t>(y) * pitch;
        // The index picks the quarter first, then the sample in it: y = 9, x = 3 reads block 2,
        // row 1, column 3, which is 128 + 8 + 3 = 139.
        for (std::uint32_t x = 0; x < 16; ++x)
            line[x] = Saturate(quarters[((y >> 3) * 2 + (x >> 3)) * kBlockArea + (y & 7) * 8 + (x & 7)],
                               signedRange);
    }
}

// One plane's 16 lines from one 8 x 8 chroma block: replicated, or interpolated down (line
// 2k + 1 the average of rows k and k + 1, line 15 row 7) and then across (pixel 2m + 1 the
// average of samples m - 1 and m, sample -1 standing for sample 0).
void PlaceHalfPlane(const std::int16_t* block, bool replicate, std::uint8_t* plane, std::int32_t pitch) {
    std::int32_t bytes[kBlockArea];
    // Clamping comes before interpolation. Averages of values in -128..127 stay in that range, so
    // the byte casts below lose nothing.
    for (std::uint32_t i = 0; i < kBlockArea; ++i) bytes[i] = std::clamp<std::int32_t>(block[i], -128, 127);
    for (std::uint32_t y = 0; y < 16; ++y) {
        std::uint8_t* line = plane + static_cast<std::intptr_t>(y) * pitch;
        const std::int32_t* row = bytes + (y >> 1) * 8;
        std::int32_t w[8];
        for (std::uint32_t m = 0; m < 8; ++m)
            w[m] = !replicate && (y & 1) != 0 && y < 15 ? AverageSigned(row[m], row[m + 8]) : row[m];
        for (std::uint32_t m = 0; m < 8; ++m) {
            line[2 * m] = static_cast<std::uint8_t>(w[m]);
            line[2 * m + 1] =
                static_cast<std::uint8_t>(replicate ? w[m] : AverageSigned(w[m == 0 ? 0 : m - 1], w[m]));
        }
    }
}

struct Colour {
    std::int32_t b, g, r;
};
// The results are unclamped and the shifts round down, also for negative values. For y = 100, u =
// -10, v = 20: b = 100 - 18 = 82, g = 100 - 11 = 89, r = 100 + 30 = 130.
Colour Convert(std::int32_t y, std::int32_t u, std::int32_t v) {
    return {y + ((7 * u) >> 2), y - ((3 * u + 6 * v) >> 3), y + ((3 * v) >> 1)};
}

bool HasVectorForms() {
    return (GetProcessorFlags() & kProcessorSSE2) != 0;
}

}  // namespace

void PackMacroblockPlain(const std::int16_t* blocks, const LossyPackLayout& layout, std::uint8_t* destination,
                         std::int32_t pitch, std::uint32_t planeStride) {
    assert(layout.channels == 1 || layout.channels == 3 || layout.channels == 4);
    PlaceFullPlane(blocks, layout.difference, destination, pitch);
    if (layout.channels == 1) return;
    if (layout.halfChroma) {
        PlaceHalfPlane(blocks + 4 * kBlockArea, layout.replicateChroma, destination + planeStride, pitch);
        PlaceHalfPlane(blocks + 5 * kBlockArea, layout.replicateChroma, destination + 2 * planeStride, pitch);
    } else {
        // Chroma is signed in key frames as well, so `layout.difference` governs only luminance
        // and alpha.
        PlaceFullPlane(blocks + 4 * kBlockArea, true, destination + planeStride, pitch);
        PlaceFullPlane(blocks + 8 * kBlockArea, true, destination + 2 * planeStride, pitch);
    }
    // Alpha follows the chroma blocks: 4 + 1 + 1 = 6 with half chroma, 4 + 4 + 4 = 12 with full
    // chroma.
    if (layout.channels == 4)
        PlaceFullPlane(blocks + (layout.halfChroma ? 6 : 12) * kBlockArea, layout.difference,
                       destination + 3 * planeStride, pitch);
}

void PackMacroblock(const std::int16_t* blocks, const LossyPackLayout& layout, std::uint8_t* destination,
                    std::int32_t pitch, std::uint32_t planeStride) {
    if (HasVectorForms())
        PackMacroblockSSE2(blocks, layout, destination, pitch, planeStride);
    else
        PackMacroblockPlain(blocks, layout, destination, pitch, planeStride);
}

void WriteKeyLinePlain(std::uint8_t* destination, std::uint32_t step, const std::uint8_t* line,
                       std::uint32_t planeStride, std::uint32_t width) {
    for (std::uint32_t x = 0; x < width; ++x, destination += step) {
        const Colour c = Convert(line[x], Signed(line[planeStride + x]), Signed(line[2 * planeStride + x]));
        destination[0] = static_cast<std::uint8_t>(std::clamp(c.b, 0, 255));
        destination[1] = static_cast<std::uint8_t>(std::clamp(c.g, 0, 255));
        destination[2] = static_cast<std::uint8_t>(std::clamp(c.r, 0, 255));
        // A step of 4 needs a line with four planes, as the fourth is read here unconverted.
        if (step == 4) destination[3] = line[3 * planeStride + x];
    }
}

void WriteKeyLine(std::uint8_t* destination, std::uint32_t step, const std::uint8_t* line,
                  std::uint32_t planeStride, std::uint32_t width) {
    // The vector form takes no step and serves only four-byte pixels; other steps use the plain
    // form on every processor.
    if (step == 4 && HasVectorForms())
        WriteKeyLineSSE2(destination, line, planeStride, width);
    else
        WriteKeyLinePlain(destination, step, line, planeStride, width);
}

void ConvertDifferenceLine(std::uint8_t* line, std::uint32_t planeStride, std::uint32_t width) {
    for (std::uint32_t x = 0; x < width; ++x) {
        // All three planes are read before the first store, since B overwrites the Y that G and R
        // also need.
        const Colour c =
            Convert(Signed(line[x]), Signed(line[planeStride + x]), Signed(line[2 * planeStride + x]));
        line[x] = static_cast<std::uint8_t>(std::clamp(c.b, -128, 127));
        line[planeStride + x] = static_cast<std::uint8_t>(std::clamp(c.g, -128, 127));
        line[2 * planeStride + x] = static_cast<std::uint8_t>(std::clamp(c.r, -128, 127));
    }
}

void AddDoubled(std::uint8_t* destination, std::uint32_t step, const std::uint8_t* line,
                std::uint32_t planeStride, std::uint32_t width, std::uint32_t bytes) {
    // `bytes` is the number of planes added, so with three of them byte 3 of a four-byte pixel
    // stays as it was.
    for (std::uint32_t x = 0; x < width; ++x, destination += step)
        for (std::uint32_t k = 0; k < bytes; ++k)
            destination[k] = static_cast<std::uint8_t>(
                std::clamp(destination[k] + 2 * Signed(line[k * planeStride + x]), 0, 255));
}

void AddDoubledConversion(std::uint8_t* destination, const std::uint8_t* prediction, const std::uint8_t* line,
                          std::uint32_t planeStride, std::uint32_t width) {
    for (std::uint32_t x = 0; x < width; ++x, prediction += 4, destination += 4) {
        const Colour c =
            Convert(Signed(line[x]), Signed(line[planeStride + x]), Signed(line[2 * planeStride + x]));
        // Doubling the unclamped values can change the result: y = 100, u = 23 gives b = 140, and
        // over a prediction of 0 this stores 255, where clamping to 127 first would give 254.
        const std::int32_t values[4] = {c.b, c.g, c.r, Signed(line[3 * planeStride + x])};
        for (std::uint32_t k = 0; k < 4; ++k)
            destination[k] = static_cast<std::uint8_t>(std::clamp(prediction[k] + 2 * values[k], 0, 255));
    }
}

void PredictLine(std::uint8_t* out, const PredictionSource& source, std::uint32_t mode) {
    constexpr std::uint32_t kBytes = 64;
    const std::uint8_t* p = source.line;
    const std::uint8_t* q = source.below;
    // The byte of the pixel to the right of byte i, the last pixel standing in beyond the edge.
    const auto right = [&](const std::uint8_t* line, std::uint32_t i) {
        // Away from the right edge the last pixel reads bytes 64 to 67, so the horizontal modes
        // need 68 readable bytes in each line they use.
        return i + 4 < kBytes || !source.atRightEdge ? line[i + 4] : line[i];
    };
    for (std::uint32_t i = 0; i < kBytes; ++i) {
        switch (mode & 3) {
            case 0:
                out[i] = p[i];
                break;
            case 1:
                out[i] = Average(p[i], right(p, i));
                break;
            case 2:
                out[i] = Average(p[i], q[i]);
                break;
            default:
                // Rounding up happens in both stages, so this differs from one four-way average:
                // 0, 1 over 0, 0 gives 1, while (1 + 2) >> 2 would give 0.
                out[i] = Average(Average(p[i], right(p, i)), Average(q[i], right(q, i)));
                break;
        }
    }
}

void AverageInto(std::uint8_t* out, const std::uint8_t* other, std::uint32_t bytes) {
    for (std::uint32_t i = 0; i < bytes; ++i) out[i] = Average(out[i], other[i]);
}
