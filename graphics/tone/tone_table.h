// Tone curves: 256-entry tables mapping a channel value to a new one, and their application to
// whole images.
#pragma once
#include <cstdint>

#include "foundation/image/image_buffer.h"

// Table types.
constexpr std::int32_t kToneScale = 0;     // towards black (p < 0) or white (p > 0)
constexpr std::int32_t kToneContrast = 1;  // through the middle: -256 identity, 0 flat grey, 256 inverted
constexpr std::int32_t kToneShift = 2;     // adds p, held in 0..255

// 0, or 1 for an unknown type with a non-zero parameter (the table is then left as it was).
std::int32_t ImageMakeToneTable(std::uint8_t table[256], std::int32_t parameter, std::int32_t type);

// Every pixel through the tables by the source depth: 8 bits blue only; 24 bits blue, green, red;
// 32 bits all four. dst may be src. 0, or 1 when the sizes or depths differ, the depth is not 8,
// 24 or 32, or a table that the depth needs is missing.
std::int32_t ImageApplyToneTables(ImageBufferInfo* dst, const ImageBufferInfo* src, const std::uint8_t* blue,
                                  const std::uint8_t* green, const std::uint8_t* red,
                                  const std::uint8_t* alpha);

// Scale tables (type 0) from the four parameters, applied as above.
std::int32_t ImageAdjustBrightness(ImageBufferInfo* dst, const ImageBufferInfo* src, std::int32_t blue,
                                   std::int32_t green, std::int32_t red, std::int32_t alpha);
