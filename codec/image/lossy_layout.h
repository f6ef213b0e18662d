// The macroblock layout of the lossy image coding as the encoder walks it: the image's lossy
// geometry, and which plane, table, quarter and overlap slots each block of a macroblock uses.
#pragma once
#include <cstdint>

#include "codec/file/jvk_records.h"
#include "codec/image/lossy_geometry.h"
#include "codec/lossy/block_reconstruction.h"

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
    LossyGeometry geometry;  // its coded grid that of the image's own transformation
    std::uint32_t slots;     // overlap slots of one macroblock column (and of one macroblock row)
    LossyBlockPlace blocks[kMaxBlocksPerMacroblock];
};

// The layout of a lossy image the encoder writes: false where the decoder's geometry is, and
// for an entropy code other than gamma blocks.
bool MakeLossyLayout(const JVKImageInfo& info, LossyLayout* layout);
