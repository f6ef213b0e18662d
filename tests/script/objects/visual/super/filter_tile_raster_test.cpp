/*
 * Checks the filter, tile and raster effects at two levels: the tables and row shifts as plain
 * numbers, then the drawings pixel by pixel on a small canvas without a window. Each drawing test
 * builds a gradient image whose pixels tell their own coordinates, draws it over a known
 * background and computes the expected colour of each point it checks independently. A pixel that
 * is misplaced, missing or drawn outside its area therefore shows up. The image is borrowed by the
 * drawing calls and released at the end of each test.
 */
#include <gtest/gtest.h>

#include "script/objects/visual/super/filter_effect.h"
#include "script/objects/visual/super/raster_scroll.h"
#include "script/objects/visual/super/super_effect.h"
#include "script/objects/visual/super/tile_effect.h"
#include "script/objects/visual/tone/qs_tone_filter.h"
#include "tests/script/objects/visual/super/effect_canvas.h"

namespace {

constexpr std::uint32_t kBackground = 0x102030;

TEST(SuperFilterTables, FollowTheToneCurvesAtTheDegree) {
    const struct {
        std::int32_t effect, degree, level, mapped;
    } cases[] = {
        {kEffectFilterLight, 100, 10, 110},  {kEffectFilterLight, 100, 200, 255},
        {kEffectFilterDark, 100, 50, 0},     {kEffectFilterDark, 100, 150, 50},
        {kEffectFilterWhite, 256, 0, 255},   {kEffectFilterWhite, 0, 77, 77},
        {kEffectFilterWhite, 128, 0, 127},   {kEffectFilterBlack, 256, 255, 0},
        {kEffectFilterBlack, 128, 200, 100},
    };
    // Light adds the degree and dark subtracts it, held to 0 to 255: 200 + 100 gives 255 and 50 -
    // 100 gives 0. White and black blend towards 255 and 0 in 256ths, rounding down: level 0 at
    // 128 gives 255 * 128 / 256 = 127. Alpha maps to itself at any of these degrees.
    for (const auto& c : cases) {
        VQSToneFilter filter;
        MakeFilterTables(&filter, c.effect, c.degree);
        for (const VQSToneChannel channel : {kToneBlue, kToneGreen, kToneRed})
            EXPECT_EQ(filter.GetTable(channel)[c.level], c.mapped) << c.effect << " at " << c.degree;
        EXPECT_EQ(filter.GetTable(kToneAlpha)[c.level], c.level);
        EXPECT_EQ(filter.GetFlags(), 0u);
    }
}

TEST(SuperFilterDrawing, WritesTheImageThroughTheTablesInsideTheClip) {
    ImageBuffer* image = MakeGradientImage(4, 4);
    // The three positions put the image wholly inside the canvas, over its upper left edge, and
    // over its lower right corner, where only 2 x 2 pixels remain visible.
    const struct { ImagePoint at; } cases[] = {{{2, 1}}, {{-2, -1}}, {{6, 6}}};
    for (const auto& c : cases) {
        EffectCanvas canvas(8, 8, kBackground);
        VQSToneFilter filter;
        MakeFilterTables(&filter, kEffectFilterLight, 16);
        const ImageTransferParam transfer = PlainSpriteTransfer(image, c.at.x, c.at.y);
        DrawFilteredImage(canvas.Draw(), VSuperDrawSource{image, c.at, &transfer}, filter);
        for (std::int32_t y = 0; y < 8; ++y)
            for (std::int32_t x = 0; x < 8; ++x) {
                const std::int32_t u = x - c.at.x, v = y - c.at.y;
                const bool inside = u >= 0 && v >= 0 && u < 4 && v < 4;
                // Light at degree 16 adds 0x10 to each channel. The gradient's channels stay at or
                // below 0x40, so a single addition cannot carry between them: pixel (1, 2) goes
                // from 0x401008 to 0x502018.
                EXPECT_EQ(canvas.At(x, y), inside ? GradientAt(u, v) + 0x101010 : kBackground)
                    << x << "," << y;
            }
    }
    ImageRelease(image);
}

TEST(SuperTileDrawing, RepeatsTheImageFromTheOffsetsAndCutsAtTheView) {
    ImageBuffer* image = MakeGradientImage(3, 2);
    const struct {
        ImagePoint offset;
        ImageSize view;
    } cases[] = {{{-1, 0}, {7, 5}}, {{0, -1}, {4, 3}}, {{5, 4}, {6, 6}}, {{-2, -1}, {2, 1}}};
    for (const auto& c : cases) {
        EffectCanvas canvas(10, 10, kBackground);
        const ImageTransferParam transfer = PlainSpriteTransfer(image, 1, 2);
        DrawTileImage(canvas.Draw(), VSuperDrawSource{image, {1, 2}, &transfer}, c.view, c.offset);
        // An offset outside one image size first comes back inside it.
        const std::int32_t ox = ((c.offset.x % 3) + 3) % 3, oy = ((c.offset.y % 2) + 2) % 2;
        for (std::int32_t y = 0; y < 10; ++y)
            for (std::int32_t x = 0; x < 10; ++x) {
                const std::int32_t u = x - 1, v = y - 2;
                const bool inside = u >= 0 && v >= 0 && u < c.view.width && v < c.view.height;
                // An offset of -1 moves the pattern one pixel left, so the view's first column
                // shows image column (0 + 3 - 2) % 3 = 1. Adding the size first keeps the index
                // from going negative.
                const std::uint32_t expected =
                    inside ? GradientAt((u + 3 - ox) % 3, (v + 2 - oy) % 2) : kBackground;
                EXPECT_EQ(canvas.At(x, y), expected) << x << "," << y;
            }
    }
    ImageRelease(image);
}

TEST(SuperRasterShifts, FollowASineOverTheRows) {
    const struct {
        VRasterWave wave;
        std::int32_t row, degree, shift;
    } cases[] = {
        {{5, 8, 0}, 0, 256, 0}, {{5, 8, 0}, 4, 256, 5},  {{5, 8, 0}, 8, 256, 0}, {{5, 8, 0}, 12, 256, -5},
        {{6, 8, 0}, 4, 128, 3}, {{6, 8, 1}, 0, 128, 3},  {{6, 8, 0}, 4, 0, 0},   {{5, 8, 0}, 4, 600, 5},
        {{5, 0, 0}, 3, 256, 0}, {{5, -4, 2}, 7, 64, -1},
    };
    // The mesh size is half a wave: with 8, row 4 is the peak, row 8 the zero crossing and row 12
    // the trough. The degree scales the width in 256ths and counts as 256 beyond that, so 600
    // still gives 5. A mesh size of 0 gives no shift.
    for (const auto& c : cases)
        EXPECT_EQ(RasterShift(c.wave, c.row, c.degree), c.shift)
            << c.wave.shakingWidth << "/" << c.wave.meshSize << " row " << c.row << " at " << c.degree;
}

TEST(SuperRasterDrawing, ShiftsEachRowAndFadesOutWithTheDegree) {
    ImageBuffer* image = MakeGradientImage(4, 3);
    const VRasterWave wave{2, 2, 0};
    {
        EffectCanvas canvas(10, 5, kBackground);
        const ImageTransferParam transfer = PlainSpriteTransfer(image, 3, 1);
        DrawRasterScroll(canvas.Draw(), VSuperDrawSource{image, {3, 1}, &transfer}, wave, 256, false);
        // With a width and mesh size of 2, the middle row is at the peak and moves right by 2,
        // while the rows above and below it are at zero crossings.
        const std::int32_t shifts[3] = {0, 2, 0};
        for (std::int32_t v = 0; v < 3; ++v)
            for (std::int32_t x = 0; x < 10; ++x) {
                const std::int32_t u = x - 3 - shifts[v];
                EXPECT_EQ(canvas.At(x, v + 1), u >= 0 && u < 4 ? GradientAt(u, v) : kBackground)
                    << x << "," << v;
            }
    }
    {
        EffectCanvas canvas(10, 5, kBackground);
        const ImageTransferParam transfer = PlainSpriteTransfer(image, 3, 1);
        DrawRasterScroll(canvas.Draw(), VSuperDrawSource{image, {3, 1}, &transfer}, wave, 256, true);
        // With the last argument true, the image has faded out completely at degree 256. Canvas
        // row 2 holds the image's middle row, which the block above shows drawn when the argument
        // is false.
        for (std::int32_t x = 0; x < 10; ++x) EXPECT_EQ(canvas.At(x, 2), kBackground);
    }
    ImageRelease(image);
}

}  // namespace
