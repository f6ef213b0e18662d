// Image transfer: draws a source image, or a rectangle of it, into the context's target, placed
// at a point, transformed by a 2×2 matrix or mapped onto a destination polygon; composited by its
// alpha, faded, tested against the depth mask, tinted or keyed by a colour stage and written by a
// store mode. Preparing (slot 8) chooses the routines and puts the one to run into slot 9.
#pragma once
#include <cstdint>

#include "graphics/draw/draw_context.h"

// Transfer flags; the context's kDrawSmooth and kDrawNearest are OR-ed in.
constexpr std::uint32_t kTransferAlpha = 0x01;        // composite by the source's alpha
constexpr std::uint32_t kTransferRamp = 0x02;         // 8-bit values pick colours from colour 1 to colour 2
constexpr std::uint32_t kTransferDepthMask = 0x04;    // draw where the reference is not above the mask
constexpr std::uint32_t kTransferTransformed = 0x08;  // the general transformed path
constexpr std::uint32_t kTransferFixed = 0x40;        // x and y are 16.16
constexpr std::uint32_t kTransferPoints = 0x80;       // the destination is the point list
constexpr std::uint32_t kTransferStageBits = 0x00FF0000;  // colour stage: mode in bits 16-22
constexpr std::uint32_t kTransferStoreBits = 0xFF000000;  // store mode: mode in bits 24-30

// Colour stage modes and store modes, as they sit in their bits.
constexpr std::uint32_t kStageAddColour = 0;
constexpr std::uint32_t kStageMultiply = 2;
constexpr std::uint32_t kStageAlphaMultiply = 8;
constexpr std::uint32_t kStageKeyColour = 9;
constexpr std::uint32_t kStoreMultiply = 2;
constexpr std::uint32_t kStoreCrossFade = 8;

struct ImageTransferParam {
    std::uint32_t flags;
    std::int32_t x, y;  // where the source's top-left corner lands; 16.16 with kTransferFixed
    const ImageBufferInfo* source;
    const ImageRect* sourceRect;  // inclusive; null for the whole source
    std::uint32_t colour1;        // ramp colour of value 0, 0x00RRGGBB
    std::uint32_t colour2;        // ramp colour of value 255
    std::uint32_t transparency;   // 0..255; 256 and above draws nothing
    std::uint32_t depthReference;
    const float* matrix;   // a, b, c, d: source (x, y) lands at x·(a, b) + y·(c, d) + position; or null
    std::uint32_t colour;  // of the colour stage
    std::uint32_t pointCount;
    const float* points;  // pointCount pairs (x, y) with kTransferPoints
};

// 0 prepared (also when nothing is visible), 1 refused (a missing source, a depth or mode without
// routines), 3 a point list with fewer than three points or none. Only after 0 does slot 9 draw.
std::int32_t ImageDrawPrepareTransfer(ImageDrawContext* ctx, const ImageTransferParam* param);
