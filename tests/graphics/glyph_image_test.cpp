/*
 * Checks ConvertGlyphImage on small hand-made bitmaps: how platform glyph levels become byte
 * pixels, and how a vertical glyph is turned.
 */
#include "graphics/font/glyph_image.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

platform::GlyphBitmap Glyph(std::int32_t width, std::int32_t height, std::int32_t levels,
                            std::vector<std::uint8_t> pixels) {
    platform::GlyphBitmap glyph;
    glyph.width = width;
    glyph.height = height;
    glyph.levels = levels;
    glyph.pixels = std::move(pixels);
    return glyph;
}

// The expected bytes agree with v * 255 / 63 cut to an integer: 32 gives 129 and 62 gives 250,
// while 64 would give 259 and is held at 255.
TEST(GlyphImageTest, GreyLevelsSpreadOverTheByteAndTheTopLevelIsHeld) {
    const VGlyphImage image =
        ConvertGlyphImage(Glyph(6, 1, platform::kGlyphGreyLevels, {0, 1, 32, 62, 63, 64}), false);
    EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{0, 4, 129, 250, 255, 255}));
}

TEST(GlyphImageTest, MonoPixelsAreEmptyOrFull) {
    const VGlyphImage image = ConvertGlyphImage(Glyph(3, 1, platform::kGlyphMonoLevels, {0, 1, 0}), false);
    EXPECT_EQ(image.pixels, (std::vector<std::uint8_t>{0, 255, 0}));
}

TEST(GlyphImageTest, VerticalGlyphsTurnAQuarterClockwise) {
    // 3 wide, 2 high:   1 2 3      turned, 2 wide, 3 high:   4 1
    //                   4 5 6                                5 2
    //                                                        6 3
    const VGlyphImage image =
        ConvertGlyphImage(Glyph(3, 2, platform::kGlyphGreyLevels, {1, 2, 3, 4, 5, 6}), true);
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 3);
    const VGlyphImage plain =
        ConvertGlyphImage(Glyph(3, 2, platform::kGlyphGreyLevels, {1, 2, 3, 4, 5, 6}), false);
    // Pixels are packed without row padding. Turned pixel (x, y) is compared with upright pixel
    // (y, 1 - x) of the plain conversion, so the check does not depend on the level mapping.
    auto at = [](const VGlyphImage& i, int x, int y) { return i.pixels[y * i.width + x]; };
    EXPECT_EQ(at(image, 0, 0), at(plain, 0, 1));
    EXPECT_EQ(at(image, 1, 0), at(plain, 0, 0));
    EXPECT_EQ(at(image, 0, 2), at(plain, 2, 1));
    EXPECT_EQ(at(image, 1, 2), at(plain, 2, 0));
}

}  // namespace
