#include "codec/lossy/lossy_pixels.h"

#include <algorithm>
#include <cassert>

#include "codec/lossy/block_reconstruction.h"

namespace {

std::uint8_t SaturateUnsigned(std::int16_t v) {
    return static_cast<std::uint8_t>(std::clamp<std::int32_t>(v, 0, 255));
}
std::uint8_t SaturateSigned(std::int16_t v) {
    return static_cast<std::uint8_t>(static_cast<std::int8_t>(std::clamp<std::int32_t>(v, -128, 127)));
}
std::int32_t Signed(std::uint8_t byte) {
    return static_cast<std::int8_t>(byte);
}
std::uint8_t Average(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>((a + b + 1) >> 1);
}
std::uint8_t AverageSigned(std::uint8_t a, std::uint8_t b) {
    return static_cast<std::uint8_t>(static_cast<std::int8_t>((Signed(a) + Signed(b) + 1) >> 1));
}

// The 8 x 8 bytes of one block buffer.
void ReduceBlock(const std::int16_t* block, bool signedRange, std::uint8_t* out) {
    for (std::uint32_t i = 0; i < kBlockArea; ++i)
        out[i] = signedRange ? SaturateSigned(block[i]) : SaturateUnsigned(block[i]);
}

// Byte `offset` of every pixel of the 16 x 16 macroblock from four 8 x 8 blocks (top left, top
// right, bottom left, bottom right).
void PlaceFullBlocks(const std::uint8_t (*quarters)[kBlockArea], std::uint8_t* destination,
                     std::int32_t pitch, std::uint32_t step, std::uint32_t offset) {
    for (std::uint32_t y = 0; y < 16; ++y) {
        std::uint8_t* line = destination + static_cast<std::intptr_t>(y) * pitch + offset;
        for (std::uint32_t x = 0; x < 16; ++x)
            line[x * step] = quarters[(y >> 3) * 2 + (x >> 3)][(y & 7) * 8 + (x & 7)];
    }
}

// Byte `offset` of every pixel from one 8 x 8 chroma block: replicated, or interpolated down
// (line 2k + 1 the average of rows k and k + 1, line 15 row 7) and then across (pixel 2m + 1 the
// average of samples m - 1 and m, sample -1 standing for sample 0).
void PlaceHalfBlock(const std::uint8_t* block, bool replicate, std::uint8_t* destination, std::int32_t pitch,
                    std::uint32_t offset) {
    for (std::uint32_t y = 0; y < 16; ++y) {
        std::uint8_t* line = destination + static_cast<std::intptr_t>(y) * pitch + offset;
        const std::uint8_t* row = block + (y >> 1) * 8;
        if (replicate) {
            for (std::uint32_t x = 0; x < 16; ++x) line[x * 4] = row[x >> 1];
            continue;
        }
        std::uint8_t w[8];
        for (std::uint32_t m = 0; m < 8; ++m)
            w[m] = (y & 1) != 0 && y < 15 ? AverageSigned(row[m], row[m + 8]) : row[m];
        for (std::uint32_t m = 0; m < 8; ++m) {
            line[(2 * m) * 4] = w[m];
            line[(2 * m + 1) * 4] = AverageSigned(w[m == 0 ? 0 : m - 1], w[m]);
        }
    }
}

struct Colour {
    std::int32_t b, g, r;
};
Colour Convert(std::int32_t y, std::int32_t u, std::int32_t v) {
    return {y + ((7 * u) >> 2), y - ((3 * u + 6 * v) >> 3), y + ((3 * v) >> 1)};
}

}  // namespace

void PackMacroblock(const std::int16_t* blocks, const LossyPackLayout& layout, std::uint8_t* destination,
                    std::int32_t pitch) {
    assert(layout.channels == 1 || layout.channels == 3 || layout.channels == 4);
    std::uint8_t bytes[16][kBlockArea];
    const std::uint32_t count = layout.channels == 1 ? 4
                                : layout.halfChroma  ? (layout.channels == 4 ? 10 : 6)
                                                     : 4 * layout.channels;
    const std::uint32_t chromaEnd = layout.halfChroma ? 6 : 12;
    for (std::uint32_t n = 0; n < count; ++n) {
        const bool chroma = layout.channels > 1 && n >= 4 && n < chromaEnd;
        ReduceBlock(blocks + n * kBlockArea, chroma || layout.difference, bytes[n]);
    }
    if (layout.channels == 1) {
        PlaceFullBlocks(bytes, destination, pitch, 1, 0);
        return;
    }
    PlaceFullBlocks(bytes, destination, pitch, 4, 0);
    if (layout.halfChroma) {
        PlaceHalfBlock(bytes[4], layout.replicateChroma, destination, pitch, 1);
        PlaceHalfBlock(bytes[5], layout.replicateChroma, destination, pitch, 2);
    } else {
        PlaceFullBlocks(bytes + 4, destination, pitch, 4, 1);
        PlaceFullBlocks(bytes + 8, destination, pitch, 4, 2);
    }
    if (layout.channels == 4) PlaceFullBlocks(bytes + chromaEnd, destination, pitch, 4, 3);
}

void ConvertLine(std::uint8_t* pixels, std::uint32_t width, bool difference) {
    const std::int32_t low = difference ? -128 : 0, high = difference ? 127 : 255;
    for (std::uint32_t x = 0; x < width; ++x, pixels += 4) {
        const Colour c =
            Convert(difference ? Signed(pixels[0]) : pixels[0], Signed(pixels[1]), Signed(pixels[2]));
        pixels[0] = static_cast<std::uint8_t>(std::clamp(c.b, low, high));
        pixels[1] = static_cast<std::uint8_t>(std::clamp(c.g, low, high));
        pixels[2] = static_cast<std::uint8_t>(std::clamp(c.r, low, high));
    }
}

void WriteKeyLine(std::uint8_t* destination, std::uint32_t step, const std::uint8_t* pixels,
                  std::uint32_t width, bool alpha) {
    for (std::uint32_t x = 0; x < width; ++x, pixels += 4, destination += step) {
        const Colour c = Convert(pixels[0], Signed(pixels[1]), Signed(pixels[2]));
        destination[0] = static_cast<std::uint8_t>(std::clamp(c.b, 0, 255));
        destination[1] = static_cast<std::uint8_t>(std::clamp(c.g, 0, 255));
        destination[2] = static_cast<std::uint8_t>(std::clamp(c.r, 0, 255));
        if (alpha) destination[3] = pixels[3];
    }
}

void AddDoubled(std::uint8_t* destination, std::uint32_t step, const std::uint8_t* values,
                std::uint32_t width, std::uint32_t bytes) {
    for (std::uint32_t x = 0; x < width; ++x, values += 4, destination += step)
        for (std::uint32_t k = 0; k < bytes; ++k)
            destination[k] =
                static_cast<std::uint8_t>(std::clamp(destination[k] + 2 * Signed(values[k]), 0, 255));
}

void AddDoubledConversion(std::uint8_t* destination, const std::uint8_t* prediction,
                          const std::uint8_t* pixels, std::uint32_t width) {
    for (std::uint32_t x = 0; x < width; ++x, pixels += 4, prediction += 4, destination += 4) {
        const Colour c = Convert(Signed(pixels[0]), Signed(pixels[1]), Signed(pixels[2]));
        const std::int32_t values[4] = {c.b, c.g, c.r, Signed(pixels[3])};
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
                out[i] = Average(Average(p[i], right(p, i)), Average(q[i], right(q, i)));
                break;
        }
    }
}

void AverageInto(std::uint8_t* out, const std::uint8_t* other, std::uint32_t bytes) {
    for (std::uint32_t i = 0; i < bytes; ++i) out[i] = Average(out[i], other[i]);
}
