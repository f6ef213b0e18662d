// A glyph's levels as an 8-bit grey image: 65 grey levels g become min(255, g * 255 / 63), mono
// pixels 0 or 255. Vertical writing turns the image a quarter clockwise.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/font.h"

struct VGlyphImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;  // rows top-down, `width` bytes each
};

VGlyphImage ConvertGlyphImage(const platform::GlyphBitmap& glyph, bool turn);
