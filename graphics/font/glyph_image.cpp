/*
 * Turns a glyph's levels into grey bytes in a single pass, writing each pixel straight to its
 * final place, upright or turned. The grey values are read from a table built at compile time, so
 * the loop does no division.
 */
#include "graphics/font/glyph_image.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace {

// Level 64 goes over 255 and is held there, as the grey glyphs have always been drawn.
constexpr std::array<std::uint8_t, platform::kGlyphGreyLevels> MakeGreyTable() {
    std::array<std::uint8_t, platform::kGlyphGreyLevels> table{};
    for (int level = 0; level < platform::kGlyphGreyLevels; ++level) {
        // The division rounds down: level 32 gives 8160 / 63 = 129 and level 63 exactly 255. Level
        // 64 would give 259, which a byte cannot hold.
        table[level] = static_cast<std::uint8_t>(std::min(255, level * 255 / 63));
    }
    return table;
}

constexpr std::array<std::uint8_t, platform::kGlyphGreyLevels> kGreyTable = MakeGreyTable();

}  // namespace

VGlyphImage ConvertGlyphImage(const platform::GlyphBitmap& glyph, bool turn) {
    // The loop indexes the source by width and height alone, so a shorter pixel vector would be
    // read past its end.
    assert(glyph.pixels.size() ==
           static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.height));
    const bool mono = glyph.levels == platform::kGlyphMonoLevels;
    VGlyphImage image;
    image.width = turn ? glyph.height : glyph.width;
    image.height = turn ? glyph.width : glyph.height;
    image.pixels.resize(glyph.pixels.size());
    for (std::int32_t y = 0; y < glyph.height; ++y) {
        for (std::int32_t x = 0; x < glyph.width; ++x) {
            const std::uint8_t level = glyph.pixels[static_cast<std::size_t>(y) * glyph.width + x];
            // A level above the table's last index takes the last entry instead of reading past
            // the array.
            const std::uint8_t value = mono
                                           ? (level != 0 ? 255 : 0)
                                           : kGreyTable[std::min<int>(level, platform::kGlyphGreyLevels - 1)];
            // Turned a quarter clockwise: (x, y) goes to (height - 1 - y, x).
            const std::int32_t targetX = turn ? glyph.height - 1 - y : x;
            // In a glyph 3 wide and 5 high, turned to 5 wide and 3 high, (0, 0) goes to (4, 0) and
            // the bottom-left (0, 4) to (0, 0).
            const std::int32_t targetY = turn ? x : y;
            image.pixels[static_cast<std::size_t>(targetY) * image.width + targetX] = value;
        }
    }
    return image;
}
