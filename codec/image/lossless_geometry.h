// What the lossless coding of an image derives from its information record: channels, block
// side and counts, and the four sample orders in which a block's symbols may be listed.
#pragma once
#include <cstdint>

#include "codec/file/jvk_records.h"

// Block sides above 2^8 are refused: no encoder writes them and their buffers would be large.
constexpr std::uint32_t kMaxLosslessBlockingDegree = 8;

// Op-code fields.
constexpr std::uint32_t kOpColourMask = 0x0F;
constexpr std::uint32_t kOpOrderShift = 4;
constexpr std::uint32_t kOpHorizontal = 0x40;
constexpr std::uint32_t kOpVertical = 0x80;
constexpr std::uint32_t kOpBothPredictions = kOpHorizontal | kOpVertical;

// The format type of a grey image, and of the only kind whose 32-bit pixels carry alpha planes.
constexpr std::uint32_t kGreyFormatType = 2;
constexpr std::uint32_t kAlphaImageFormatType = 0x04000001;

struct LosslessGeometry {
    std::uint32_t degree;
    std::uint32_t side;
    std::uint32_t area;
    std::uint32_t channels;
    std::uint32_t samples;  // area * channels
    std::uint32_t blocksPerRow;
    std::uint32_t blockRows;
};

// Channels of an image: colour over 8 bits 3 (4 with alpha), colour of 8 bits or fewer and grey
// 1; 0 for a format type that is not decodable.
std::uint32_t GetImageChannelCount(const JVKImageInfo& info);
// The geometry of a lossless image: false for a frame this codec does not code (another layout,
// entropy code or version) and for an unsupported channel layout, size or degree.
bool MakeLosslessGeometry(const JVKImageInfo& info, LosslessGeometry* geometry);
// Fills 4 tables of `samples` indices each: table k lists, for symbol position i, the plane-major
// work-block index that receives it (planar rows, planar columns, interleaved rows, interleaved
// columns).
void MakeSampleOrderTables(const LosslessGeometry& geometry, std::uint32_t* tables);
// The op code's colour transform undone (decoding) or applied (encoding) on the first three
// planes of a plane-major block, bytes modulo 256.
void UndoColourTransform(std::uint8_t* planes, std::uint32_t area, std::uint32_t code);
void ApplyColourTransform(std::uint8_t* planes, std::uint32_t area, std::uint32_t code);
