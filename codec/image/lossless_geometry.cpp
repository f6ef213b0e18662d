/*
 * Turns an image record into block dimensions and counts, lists the orders of a block's samples,
 * and subtracts or adds one colour plane to others. The geometry has to be made first, since the
 * tables are laid out from its side, area and channels. Applying and undoing a colour transform
 * read the code through the same helper, so both agree on the planes and cancel out modulo 256.
 */
#include "codec/image/lossless_geometry.h"

#include "codec/image/byte_lanes.h"

namespace {

// The reference plane of a colour-transform code and the two planes it changes, or false.
bool ColourTransformPlanes(std::uint32_t code, std::uint32_t* reference, std::uint32_t* first,
                           std::uint32_t* second) {
    // Bits 2 and 3 hold the reference plane plus one; bits 0 and 1 select the lower and the higher
    // of the other two planes. Code 0x0B has field 2 and both low bits set, so plane 1 is the
    // reference and planes 0 and 2 change. A zero in either field means no transform.
    const std::uint32_t referenceField = (code >> 2) & 3;
    if (referenceField == 0 || (code & 3) == 0) return false;
    *reference = referenceField - 1;
    std::uint32_t others[2], count = 0;
    for (std::uint32_t p = 0; p < 3; ++p)
        if (p != *reference) others[count++] = p;
    *first = others[0];
    *second = others[1];
    return true;
}

// The reference plane is only read, never written. That is what lets the inverse find the same
// reference values again.
template <typename Operation>
void ForColourTransform(std::uint8_t* planes, std::uint32_t area, std::uint32_t code, Operation operation) {
    std::uint32_t reference, first, second;
    if (!ColourTransformPlanes(code, &reference, &first, &second)) return;
    const std::uint8_t* r = planes + reference * area;
    if ((code & 1) != 0) {
        std::uint8_t* p = planes + first * area;
        for (std::uint32_t i = 0; i < area; ++i) p[i] = operation(p[i], r[i]);
    }
    if ((code & 2) != 0) {
        std::uint8_t* p = planes + second * area;
        for (std::uint32_t i = 0; i < area; ++i) p[i] = operation(p[i], r[i]);
    }
}

}  // namespace

std::uint32_t GetImageChannelCount(const JVKImageInfo& info) {
    // The alpha bit 0x04000000 lies above the mask, so colour with and without alpha both reach
    // case 1, where the bit then decides between 3 and 4 channels.
    switch (info.formatType & 0xFFFFFF) {
        case 1:
            if (info.bitsPerPixel <= 8) return 1;
            return (info.formatType & 0x04000000) != 0 ? 4 : 3;
        case kGreyFormatType:
            return 1;
        default:
            return 0;
    }
}

// The geometry is written only on success; after false it still holds what the caller had there.
bool MakeLosslessGeometry(const JVKImageInfo& info, LosslessGeometry* geometry) {
    if (info.transformation != kJVKLossless) return false;
    if (info.architecture != kJVKGammaCode && info.architecture != kJVKHuffmanCode &&
        info.architecture != kJVKArithmeticCode)
        return false;
    if (info.version != kJVKFileVersion && info.version != kJVKImageVersionOpCodes) return false;
    const std::uint32_t channels = GetImageChannelCount(info);
    // The degree is bounded here because it is used below as a shift count.
    if (channels == 0 || info.blockingDegree == 0 || info.blockingDegree > kMaxLosslessBlockingDegree)
        return false;
    if (!IsImageSizeAllowed(info.width, info.height)) return false;
    const std::uint32_t d = info.blockingDegree;
    const std::uint32_t side = 1u << d;
    // The negation is done in 64 bits, since the lowest 32-bit height has no positive counterpart.
    // Block counts round up so that partial blocks at the edges count: width 100 at degree 3 gives
    // (100 + 7) >> 3 = 13.
    const std::uint32_t rows =
        static_cast<std::uint32_t>(info.height < 0 ? -static_cast<std::int64_t>(info.height) : info.height);
    *geometry = {d,
                 side,
                 side * side,
                 channels,
                 side * side * channels,
                 (static_cast<std::uint32_t>(info.width) + side - 1) >> d,
                 (rows + side - 1) >> d};
    return true;
}

// Each table is a permutation of 0 to samples - 1. With side 2 and 3 channels, planar columns
// begin 0, 2, 1, 3, interleaved rows 0, 4, 8, 1 and interleaved columns 0, 4, 8, 2.
void MakeSampleOrderTables(const LosslessGeometry& g, std::uint32_t* tables) {
    std::uint32_t* planarRows = tables;
    std::uint32_t* planarColumns = tables + g.samples;
    std::uint32_t* interleavedRows = tables + 2 * g.samples;
    std::uint32_t* interleavedColumns = tables + 3 * g.samples;
    std::uint32_t i = 0;
    for (std::uint32_t k = 0; k < g.samples; ++k) planarRows[k] = k;
    for (std::uint32_t c = 0; c < g.channels; ++c)
        for (std::uint32_t x = 0; x < g.side; ++x)
            for (std::uint32_t y = 0; y < g.side; ++y) planarColumns[i++] = c * g.area + y * g.side + x;
    i = 0;
    for (std::uint32_t p = 0; p < g.area; ++p)
        for (std::uint32_t c = 0; c < g.channels; ++c) interleavedRows[i++] = c * g.area + p;
    i = 0;
    for (std::uint32_t x = 0; x < g.side; ++x)
        for (std::uint32_t y = 0; y < g.side; ++y)
            for (std::uint32_t c = 0; c < g.channels; ++c)
                interleavedColumns[i++] = c * g.area + y * g.side + x;
}

// The reference plane must already hold its final bytes. The two additions are independent of each
// other, as neither writes the reference.
void UndoColourTransform(std::uint8_t* planes, std::uint32_t area, std::uint32_t code) {
    std::uint32_t reference, first, second;
    if (!ColourTransformPlanes(code, &reference, &first, &second)) return;
    const std::uint8_t* r = planes + reference * area;
    if ((code & 1) != 0) AddBytes(planes + first * area, r, area);
    if ((code & 2) != 0) AddBytes(planes + second * area, r, area);
}

// Differences wrap: 10 against a reference of 20 is stored as 246, and 246 + 20 gives 10 again
// modulo 256.
void ApplyColourTransform(std::uint8_t* planes, std::uint32_t area, std::uint32_t code) {
    ForColourTransform(planes, area, code,
                       [](std::uint8_t v, std::uint8_t r) { return static_cast<std::uint8_t>(v - r); });
}
