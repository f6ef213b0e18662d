// Lossy frames made by the tests: a frame written field by field from its parts, a small float
// coder of key frames (the transforms of the lossy coding, fixed steps, no adaptation) whose
// output the decoder must bring back close to the source, a smooth random texture that can be
// sampled at any shift, and a reader that takes a lossy frame apart field by field.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "codec/context/decode_context.h"
#include "codec/lossy/block_reconstruction.h"
#include "codec/model/huffman_tree.h"
#include "codec/transform/block_transforms.h"
#include "foundation/file/memory_file.h"
#include "image_fixtures.h"

inline JVKImageInfo LossyInfo(std::int32_t width, std::int32_t height, std::uint32_t bitsPerPixel,
                              std::uint32_t formatType, std::uint32_t transformation,
                              std::uint32_t sampling = 0x00040404) {
    JVKImageInfo info{};
    info.version = kJVKFileVersion;
    info.transformation = transformation;
    info.architecture = kJVKGammaCode;
    info.formatType = formatType;
    info.width = width;
    info.height = height;
    info.bitsPerPixel = bitsPerPixel;
    info.samplingFlags = sampling;
    info.blockingDegree = 3;
    return info;
}

// The parts of one lossy frame over a coded grid of macroblocks.
struct LossyFrame {
    LossyFrame(std::uint32_t macroblocksPerRow, std::uint32_t macroblockRows,
               std::uint32_t blocksPerMacroblock)
        : columns(macroblocksPerRow),
          rows(macroblockRows),
          blocks(blocksPerMacroblock),
          scales(2 * macroblocksPerRow * macroblockRows),
          coefficients(static_cast<std::size_t>(macroblocksPerRow) * macroblockRows * blocksPerMacroblock *
                       64) {}
    // The byte of zigzag index j of block n of macroblock (row, column).
    std::int8_t& At(std::uint32_t row, std::uint32_t column, std::uint32_t n, std::uint32_t j) {
        return coefficients[((row * columns + column) * 64 + j) * blocks + n];
    }
    std::uint32_t columns, rows, blocks;
    std::uint32_t kind = 0x28;
    std::uint32_t frameFlags = 0;
    std::uint32_t transformOverride = 0;
    std::uint32_t separator = 0;
    std::vector<std::uint8_t> quantisation = std::vector<std::uint8_t>(128, 0);
    std::vector<std::int8_t> scales;
    std::vector<std::int8_t> types;    // with frame flag bit 0
    std::vector<std::int8_t> vectors;  // coded differences, 4 per macroblock
    std::vector<std::int8_t> coefficients;
};

inline std::vector<std::uint8_t> WriteLossyFrame(const LossyFrame& frame) {
    return WriteCoded(
        [&](JVKOPEncodeContext& context) {
            context.WriteBits(frame.kind << 24 | frame.frameFlags << 16 | frame.transformOverride << 8 | 8,
                              32);
            context.WriteBits(frame.separator << 31, 1);  // the value's most significant bit
            JVKOPHuffmanTree tree;
            tree.Initialize();
            context.PrepareHuffmanEncoding(0);
            for (std::uint8_t q : frame.quantisation) context.EncodeHuffmanSymbol(&tree, q);
            context.EncodeGammaBytes(frame.scales.data(), static_cast<std::uint32_t>(frame.scales.size()));
            if ((frame.frameFlags & 1) != 0) {
                context.EncodeGammaBytes(frame.types.data(), static_cast<std::uint32_t>(frame.types.size()));
                context.EncodeGammaBytes(frame.vectors.data(),
                                         static_cast<std::uint32_t>(frame.vectors.size()));
            }
            context.Encode(frame.coefficients.data(), static_cast<std::uint32_t>(frame.coefficients.size()));
            context.Finish();
        },
        static_cast<std::uint32_t>(frame.coefficients.size() * 2 + 4096));
}

// Codes a 32-bit image with 3 channels (full chroma, or half chroma with the DCT), or one grey
// plane, as a key frame of transformation 1 or 5: every coefficient a quarter of the float
// transform's, over a step of `step` (1 to 256; at least 8 for the DC values, which reach 255)
// at scale 0; AC values of a smaller magnitude than `deadZone` steps become 0. Samples outside the
// image repeat the nearest edge pixel.
inline LossyFrame CodeKeyFrame(TestImage& image, std::uint32_t channels, std::uint32_t transformation,
                               std::uint32_t step, bool halfChroma = false, float deadZone = 0.5f) {
    const std::int32_t width = image.info.width, height = image.info.height;
    const bool lapped = transformation == kJVKLossyLapped;
    const std::uint32_t extra = lapped ? 1 : 0;
    const std::uint32_t columns = ((width + 15) >> 4) + extra, rows = ((height + 15) >> 4) + extra;
    LossyFrame frame(columns, rows, halfChroma ? 6 : 4 * channels);
    std::fill(frame.quantisation.begin(), frame.quantisation.end(), static_cast<std::uint8_t>(step - 1));
    const std::uint32_t dcStep = std::max<std::uint32_t>(step, 8);
    frame.quantisation[0] = frame.quantisation[64] = static_cast<std::uint8_t>(dcStep - 1);
    // Y, U, V planes (or the grey plane) as floats.
    std::vector<std::vector<float>> planes(channels,
                                           std::vector<float>(static_cast<std::size_t>(width) * height));
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            for (std::uint32_t c = 0; c < channels; ++c) planes[c][y * width + x] = image.Pixel(x, y)[c];
    if (channels == 3)
        TransformColorPlanes(planes[0].data(), planes[1].data(), planes[2].data(), width * height);
    const auto sample = [&](std::uint32_t c, std::int32_t x, std::int32_t y) {
        return planes[c][std::clamp(y, 0, height - 1) * width + std::clamp(x, 0, width - 1)];
    };
    // Lapped states: one horizontal state per block row of a macroblock row, one vertical state
    // per block column of the frame.
    std::vector<float> horizontal(channels * 2 * 64), vertical(channels * columns * 2 * 64, 0.0f);
    const std::int32_t offset = lapped ? -8 : 0;
    const auto store = [&](std::uint32_t i, std::uint32_t j, std::uint32_t n, const float* block) {
        for (std::uint32_t z = 0; z < 64; ++z) {
            const float scaled = block[kZigzagOrder[z]] * 0.25f / static_cast<float>(z == 0 ? dcStep : step);
            const float value = z != 0 && std::fabs(scaled) < deadZone ? 0.0f : std::nearbyint(scaled);
            frame.At(i, j, n, z) = static_cast<std::int8_t>(std::clamp(value, -128.0f, 127.0f));
        }
    };
    for (std::uint32_t i = 0; i < rows; ++i) {
        std::fill(horizontal.begin(), horizontal.end(), 0.0f);
        for (std::uint32_t j = 0; j < columns; ++j)
            for (std::uint32_t c = 0; c < channels; ++c) {
                float block[64];
                const std::int32_t left = static_cast<std::int32_t>(16 * j) + offset;
                const std::int32_t top = static_cast<std::int32_t>(16 * i) + offset;
                if (c > 0 && halfChroma) {
                    // One block of 2 x 2 averages over the macroblock.
                    for (std::int32_t y = 0; y < 8; ++y)
                        for (std::int32_t x = 0; x < 8; ++x)
                            block[8 * y + x] = (sample(c, left + 2 * x, top + 2 * y) +
                                                sample(c, left + 2 * x + 1, top + 2 * y) +
                                                sample(c, left + 2 * x, top + 2 * y + 1) +
                                                sample(c, left + 2 * x + 1, top + 2 * y + 1)) *
                                               0.25f;
                    FastDCT8x8(block);
                    store(i, j, 3 + c, block);
                    continue;
                }
                for (std::uint32_t q = 0; q < 4; ++q) {
                    for (std::int32_t y = 0; y < 8; ++y)
                        for (std::int32_t x = 0; x < 8; ++x)
                            block[8 * y + x] = sample(c, left + 8 * static_cast<std::int32_t>(q & 1) + x,
                                                      top + 8 * static_cast<std::int32_t>(q >> 1) + y);
                    if (lapped)
                        LappedTransform8x8(block, &horizontal[(c * 2 + (q >> 1)) * 64],
                                           &vertical[((c * columns + j) * 2 + (q & 1)) * 64]);
                    else
                        FastDCT8x8(block);
                    store(i, j, 4 * c + q, block);
                }
            }
        // The DC values of transformation 1 are differences within each set of four blocks.
        if (!lapped)
            for (std::uint32_t j = 0; j < columns; ++j)
                for (std::uint32_t c = 0; c < (halfChroma ? 1 : channels); ++c)
                    for (std::uint32_t q = 1; q < 4; ++q)
                        frame.At(i, j, 4 * c + q, 0) =
                            static_cast<std::int8_t>(static_cast<std::uint8_t>(frame.At(i, j, 4 * c + q, 0)) -
                                                     static_cast<std::uint8_t>(frame.At(i, j, 4 * c, 0)));
    }
    return frame;
}

// Smooth content in 30..225: gentle waves that a coarse step keeps.
inline void FillSmooth(TestImage& image) {
    for (std::int32_t y = 0; y < image.info.height; ++y)
        for (std::int32_t x = 0; x < image.info.width; ++x) {
            std::uint8_t* p = image.Pixel(x, y);
            const double values[4] = {128 + 60 * std::sin(x / 7.0) + 30 * std::cos(y / 9.0),
                                      110 + 2.0 * y - x / 3.0, 100 + 70 * std::sin((x + y) / 11.0),
                                      200 - 2.0 * x};
            for (std::uint32_t c = 0; c < image.info.bitsPerPixel / 8; ++c)
                p[c] = static_cast<std::uint8_t>(std::clamp(values[c], 30.0, 225.0));
        }
}

// Peak signal-to-noise ratio in dB over the first `channels` bytes of every pixel.
inline double PeakSignalToNoise(TestImage& a, TestImage& b, std::uint32_t channels) {
    double sum = 0;
    std::size_t count = 0;
    for (std::int32_t y = 0; y < a.info.height; ++y)
        for (std::int32_t x = 0; x < a.info.width; ++x)
            for (std::uint32_t c = 0; c < channels; ++c, ++count) {
                const double d = static_cast<double>(a.Pixel(x, y)[c]) - b.Pixel(x, y)[c];
                sum += d * d;
            }
    return sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(count) / sum);
}

// A value 0..255 of a smooth random field (corners every 8 pixels, interpolated) with a little
// noise, defined at every integer point so that frames can be cut from it at any shift.
inline std::uint8_t FieldValue(std::int32_t x, std::int32_t y, std::uint32_t channel, std::uint32_t seed) {
    const auto hash = [&](std::int32_t a, std::int32_t b, std::uint32_t salt) {
        std::uint32_t h = static_cast<std::uint32_t>(a) * 0x9E3779B1u ^
                          static_cast<std::uint32_t>(b) * 0x85EBCA77u ^
                          (channel + 7 * seed + salt) * 0xC2B2AE3Du;
        h ^= h >> 15;
        h *= 0x2C1B3C6Du;
        h ^= h >> 13;
        return h;
    };
    const std::int32_t gx = x >> 3, gy = y >> 3, fx = x & 7, fy = y & 7;
    const auto corner = [&](std::int32_t a, std::int32_t b) {
        return static_cast<std::int32_t>(hash(a, b, 0) % 200);
    };
    const std::int32_t top = corner(gx, gy) * (8 - fx) + corner(gx + 1, gy) * fx;
    const std::int32_t bottom = corner(gx, gy + 1) * (8 - fx) + corner(gx + 1, gy + 1) * fx;
    return static_cast<std::uint8_t>(20 + (top * (8 - fy) + bottom * fy) / 64 + hash(x, y, 1) % 8);
}

// Fills every byte of every pixel from the field, the image's (0, 0) at the field's (dx, dy).
inline void FillField(TestImage& image, std::uint32_t seed, std::int32_t dx = 0, std::int32_t dy = 0) {
    const std::uint32_t bytes = image.info.bitsPerPixel / 8;
    for (std::int32_t y = 0; y < image.info.height; ++y)
        for (std::int32_t x = 0; x < image.info.width; ++x)
            for (std::uint32_t c = 0; c < bytes; ++c)
                image.Pixel(x, y)[c] = FieldValue(x + dx, y + dy, c, seed);
}

// The fields of one lossy frame.
struct LossyFrameFields {
    std::uint32_t kind = 0, flags = 0, transformOverride = 0, fourth = 0;
    std::uint8_t tables[128] = {};
    std::vector<std::int8_t> scales, types, vectors, coefficients;
};

// Reads a frame of `macroblocks` coded macroblocks of `blocks` blocks (and `imageMacroblocks`
// for the motion data): false when any field comes out short or the separator is not 0.
inline bool ReadLossyFrame(const std::vector<std::uint8_t>& frame, std::uint32_t macroblocks,
                           std::uint32_t imageMacroblocks, std::uint32_t blocks, LossyFrameFields* fields) {
    VMemoryFile file;
    file.Open(frame.data(), static_cast<std::uint32_t>(frame.size()));
    JVKOPDecodeContext context(4096);
    context.SetInputFile(&file);
    fields->kind = context.ReadBits(8);
    fields->flags = context.ReadBits(8);
    fields->transformOverride = context.ReadBits(8);
    fields->fourth = context.ReadBits(8);
    if (context.ReadBit() != 0 || context.PrepareHuffmanDecoding(0) != 0) return false;
    JVKOPHuffmanTree tree;
    tree.Initialize();
    for (std::uint8_t& entry : fields->tables)
        entry = static_cast<std::uint8_t>(context.DecodeHuffmanSymbol(&tree));
    const auto gammaBlock = [&](std::vector<std::int8_t>* out, std::uint32_t count) {
        out->assign(count, 0);
        context.ResetGammaDecoder();
        return context.DecodeGammaBytes(out->data(), count) == count;
    };
    if (!gammaBlock(&fields->scales, 2 * macroblocks)) return false;
    if ((fields->flags & 1) != 0 && (!gammaBlock(&fields->types, imageMacroblocks) ||
                                     !gammaBlock(&fields->vectors, 4 * imageMacroblocks)))
        return false;
    const std::uint32_t count = macroblocks * blocks * 64;
    fields->coefficients.assign(count, 0);
    return context.Decode(fields->coefficients.data(), count) == count;
}

// The vectors as the decoder sums them: down each column, then along each row, modulo 256.
inline std::vector<std::int8_t> SumVectors(std::vector<std::int8_t> coded, std::uint32_t columns) {
    const std::uint32_t rows = static_cast<std::uint32_t>(coded.size()) / (4 * columns);
    for (std::uint32_t r = 1; r < rows; ++r)
        for (std::uint32_t i = 0; i < 4 * columns; ++i)
            coded[4 * r * columns + i] =
                static_cast<std::int8_t>(coded[4 * r * columns + i] + coded[4 * (r - 1) * columns + i]);
    for (std::uint32_t r = 0; r < rows; ++r)
        for (std::uint32_t c = 1; c < columns; ++c)
            for (std::uint32_t k = 0; k < 4; ++k)
                coded[4 * (r * columns + c) + k] = static_cast<std::int8_t>(
                    coded[4 * (r * columns + c) + k] + coded[4 * (r * columns + c - 1) + k]);
    return coded;
}
