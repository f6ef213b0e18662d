/*
 * Provides a font that needs no font file: visible characters are filled boxes whose measures
 * follow from the font size alone. GetGlyph takes its numbers from GetAdvance, GetMetrics and
 * Draws, so the pixels agree with what layout was told.
 */
#include <cassert>

#include "platform/font.h"

namespace platform {
namespace {

class BoxFont : public Font {
public:
    // At size 4 a narrow box is 4 / 2 - 2 = 0 pixels wide; a smaller size would make the width
    // negative.
    explicit BoxFont(std::int32_t size) : size_(size) { assert(size >= 4); }

    FontMetrics GetMetrics() const override {
        const std::int32_t ascent = size_ * 3 / 4;
        // The descent is the remainder, so rounding loses no row: size 18 gives 13 and 5.
        return {ascent, size_ - ascent, size_};
    }
    std::int32_t GetAdvance(char32_t character) override {
        if (character < 0x20) return 0;
        return character < 0x100 ? size_ / 2 : size_;
    }
    std::int32_t GetLeftBearing(char32_t character) override { return Draws(character) ? 1 : 0; }
    bool GetGlyph(char32_t character, bool grey, GlyphBitmap* glyph) override {
        *glyph = GlyphBitmap{};
        glyph->advance = GetAdvance(character);
        glyph->levels = grey ? kGlyphGreyLevels : kGlyphMonoLevels;
        if (!Draws(character)) return true;
        const FontMetrics metrics = GetMetrics();
        // One column stays free on either side: at size 16 a narrow character advances 8 and its
        // box is 6 wide.
        glyph->width = glyph->advance - 2;
        glyph->height = metrics.ascent;
        glyph->originX = 1;
        glyph->originY = metrics.ascent;
        glyph->pixels.assign(static_cast<std::size_t>(glyph->width * glyph->height),
                             static_cast<std::uint8_t>(glyph->levels - 1));
        // A smoothed left edge tells grey glyphs from mono ones.
        if (grey) {
            for (std::int32_t y = 0; y < glyph->height; ++y) {
                glyph->pixels[static_cast<std::size_t>(y * glyph->width)] = kGlyphGreyLevels / 2;
            }
        }
        return true;
    }

private:
    static bool Draws(char32_t character) { return character > 0x20 && character != 0x3000; }

    std::int32_t size_;
};

}  // namespace

std::unique_ptr<Font> CreateBoxFont(std::int32_t size) {
    return std::make_unique<BoxFont>(size);
}

}  // namespace platform
