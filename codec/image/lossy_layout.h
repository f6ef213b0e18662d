// The macroblock layout of the lossy image coding as the encoder walks it: which plane, table,
// quarter and overlap slots each block of a macroblock uses, and the macroblock grids.
#pragma once
#include <cstdint>

#include "codec/file/jvk_records.h"

constexpr std::uint32_t kSamplingFullChroma = 0x00040404;
constexpr std::uint32_t kSamplingHalfChroma = 0x00040101;
constexpr std::uint32_t kLossyBlockingDegree = 3;
constexpr std::uint32_t kMaxBlocksPerMacroblock = 16;
constexpr std::uint32_t kLossyBlockArea = 64;

// Zigzag index -> position (8 * row + column) in a block stored row by row.
extern const std::uint8_t kLossyZigzag[kLossyBlockArea];

// Where block n of a macroblock comes from and what it shares with its neighbours.
struct LossyBlockPlace {
    std::uint8_t plane;      // 0 Y, 1 U, 2 V, 3 alpha
    std::uint8_t table;      // quantisation table: 1 for U and V, else 0
    std::uint8_t quarter;    // 0..3 top left to bottom right; kLossyWholeMacroblock for half chroma
    std::uint8_t leftSlot;   // overlap state passed along the block row
    std::uint8_t upperSlot;  // overlap state passed down the block column
};
constexpr std::uint8_t kLossyWholeMacroblock = 4;

struct LossyLayout {
    std::uint32_t channels;
    bool halfChroma;
    std::uint32_t blocksPerMacroblock;
    std::uint32_t slots;  // overlap slots of one macroblock column (and of one macroblock row)
    // The image's own grid of 16 x 16 macroblocks; lapped frames code one more each way.
    std::uint32_t columns;
    std::uint32_t rows;
    LossyBlockPlace blocks[kMaxBlocksPerMacroblock];
};

// The layout of a lossy image: false for another transformation or entropy code, a blocking
// degree other than 3, other sampling flags or an unsupported format.
bool MakeLossyLayout(const JVKImageInfo& info, LossyLayout* layout);
