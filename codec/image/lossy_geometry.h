// What the lossy coding of an image derives from its information record: channels, chroma
// sampling, blocks per macroblock and the macroblock grid of a frame's transformation.
#pragma once
#include <cstdint>

#include "codec/file/jvk_records.h"

constexpr std::uint32_t kSamplingFullChroma = 0x00040404;
constexpr std::uint32_t kSamplingHalfChroma = 0x00040101;
constexpr std::uint32_t kLossyBlockingDegree = 3;
constexpr std::uint32_t kMaxBlocksPerMacroblock = 16;

// The frame header: its kind, the override byte that selects the DCT, and the frame flags.
constexpr std::uint32_t kLossyFrameKind = 0x28;
constexpr std::uint32_t kTransformOverrideDCT = 1;
constexpr std::uint32_t kFrameMotionData = 0x01;
constexpr std::uint32_t kFrameSmoothIntoTarget = 0x04;
constexpr std::uint32_t kFrameSmoothInPlace = 0x08;

struct LossyGeometry {
    std::uint32_t channels;  // 1, 3 or 4
    bool halfChroma;
    std::uint32_t blocksPerMacroblock;  // 4, 6, 10, 12 or 16
    std::uint32_t width, height;        // of the image, in pixels
    // The image's own macroblock grid, which motion data follows.
    std::uint32_t imageMacroblocksPerRow, imageMacroblockRows;
    // The grid of the coded frame: one column and one row more for transformation 5.
    std::uint32_t macroblocksPerRow, macroblockRows;
};

// The geometry of a lossy image with its own transformation: false for another layout, entropy
// code, channel layout, blocking degree or sampling, and for an unsupported size.
bool MakeLossyGeometry(const JVKImageInfo& info, LossyGeometry* geometry);
// Sets the coded grid for a frame of transformation 1 or 5.
void SetLossyGrid(LossyGeometry* geometry, std::uint32_t transformation);
