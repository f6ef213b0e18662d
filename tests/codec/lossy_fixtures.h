// Lossy images for the tests: information records, a smooth random texture that can be sampled
// at any shift, and a reader that takes a lossy frame apart field by field.
#pragma once
#include <cstdint>
#include <vector>

#include "codec/context/decode_context.h"
#include "codec/file/jvk_records.h"
#include "codec/model/huffman_tree.h"
#include "foundation/file/memory_file.h"
#include "image_fixtures.h"

inline JVKImageInfo LossyInfo(std::int32_t width, std::int32_t height, std::uint32_t bitsPerPixel,
                              std::uint32_t transformation = kJVKLossyDCT,
                              std::uint32_t sampling = 0x00040404, std::uint32_t formatType = 1) {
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
