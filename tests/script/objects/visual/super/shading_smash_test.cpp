/*
 * Checks two effects on an image: one blends it through ever smoother levels or with white, the
 * other cuts it into pieces that fly apart and fade or dissolve. The first turns a degree into a
 * blend, builds the levels that blend needs and composes a work image to draw; its levels are kept
 * until marked stale. The second cuts the pieces once, then sets their places from the time and
 * their masks from the degree before they are drawn.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "codec/frame/frame_arithmetic.h"
#include "script/objects/visual/super/shading_levels.h"
#include "script/objects/visual/super/smash_drawing.h"
#include "tests/script/objects/visual/super/effect_canvas.h"

namespace {

constexpr std::uint32_t kBackground = 0x102030;

// A checkerboard of black and white 2 × 2 squares: smoothing greys it.
ImageBuffer* MakeChecker(std::int32_t side) {
    ImageBuffer* image = ImageCreateBuffer(kImageFormatRGB, side, side, 32, 0);
    for (std::int32_t y = 0; y < side; ++y)
        for (std::int32_t x = 0; x < side; ++x)
            ImageSetPixel(image, x, y, ((x / 2 + y / 2) & 1) ? 0xFFFFFF : 0);
    return image;
}

// Compares colour only, leaving out the fourth byte. It walks a's size, so b must be no smaller.
bool SamePixels(const ImageBufferInfo* a, const ImageBufferInfo* b) {
    for (std::int32_t y = 0; y < a->height; ++y)
        for (std::int32_t x = 0; x < a->width; ++x)
            if ((ImageGetPixel(a, x, y) & 0xFFFFFF) != (ImageGetPixel(b, x, y) & 0xFFFFFF)) return false;
    return true;
}

// Levels 0 to 4 bound four spans of 64 degrees. Within a span the upper level goes from
// transparency 256, unseen, to 0, covering. Degree 96 is 32 steps into its span, and 256 - 32 ×
// 256 / 63 is 126 in whole numbers; the 63 lets a span's last step reach 0. Degrees out of range
// are held to the ends.
TEST(SuperShadingBlend, PicksTwoLevelsAndTheUpperOnesTransparency) {
    const struct {
        std::int32_t degree, level, transparency;
    } cases[] = {{0, 0, 256}, {63, 0, 0},   {64, 1, 256}, {96, 1, 126},
                 {255, 3, 0}, {-5, 0, 256}, {1000, 3, 0}};
    for (const auto& c : cases) {
        const VShadingBlend blend = ShadingBlendAt(c.degree);
        EXPECT_EQ(blend.level, c.level) << c.degree;
        EXPECT_EQ(blend.transparency, c.transparency) << c.degree;
    }
}

TEST(SuperShadingLevels, AreBuiltOnDemandAndBlendToTheDegree) {
    ImageBuffer* image = MakeChecker(16);
    VSuperShading shading;
    // Both levels of a blend are built even where the upper one adds nothing: degree 0 makes level
    // 1 but not level 2.
    const ImageBuffer* work = shading.Compose(image, 0, false);
    ASSERT_NE(work, nullptr);
    EXPECT_TRUE(SamePixels(work, image));  // level 0 with none of level 1
    EXPECT_TRUE(shading.IsCurrent(1));
    EXPECT_FALSE(shading.IsCurrent(2));
    EXPECT_FALSE(SamePixels(shading.GetLevel(1), image));
    work = shading.Compose(image, 255, false);
    EXPECT_TRUE(SamePixels(work, shading.GetLevel(4)));  // all of level 4
    // Between two levels every byte is blended on its own: level 1 at 126/256 over level 2.
    work = shading.Compose(image, 96, false);
    for (const ImagePoint p : {ImagePoint{0, 0}, ImagePoint{5, 9}, ImagePoint{15, 15}}) {
        const std::uint32_t lower = ImageGetPixel(shading.GetLevel(1), p.x, p.y);
        const std::uint32_t upper = ImageGetPixel(shading.GetLevel(2), p.x, p.y);
        const std::uint32_t pixel = ImageGetPixel(work, p.x, p.y);
        for (int shift = 0; shift < 32; shift += 8)
            EXPECT_EQ(pixel >> shift & 0xFF,
                      ((lower >> shift & 0xFF) * 126 + (upper >> shift & 0xFF) * 130) >> 8)
                << p.x << "," << p.y << " byte " << shift / 8;
    }
    // Each level is 16 smoothing passes of the one below.
    ImageBuffer* expected = ImageDuplicateBuffer(shading.GetLevel(1), 0);
    for (int pass = 0; pass < VSuperShading::kPassesPerLevel; ++pass) SmoothImage(expected, nullptr, nullptr);
    EXPECT_TRUE(SamePixels(expected, shading.GetLevel(2)));
    ImageRelease(expected);
    shading.MarkStale();
    EXPECT_FALSE(shading.IsCurrent(0));
    // With the last argument set, white takes the upper level's place, its transparency falling
    // from 256 at degree 0 to 0 at 256.
    work = shading.Compose(image, 256, true);  // white at transparency 0
    EXPECT_EQ(ImageGetPixel(work, 5, 5) & 0xFFFFFF, 0xFFFFFFu);
    work = shading.Compose(image, 0, true);  // white at 256: none
    EXPECT_TRUE(SamePixels(work, image));
    ImageRelease(image);
}

TEST(SuperShadingDrawing, DrawsTheWorkImageWithTheSpritesBlockAndFades) {
    ImageBuffer* image = MakeGradientImage(6, 4);
    // Canvas (4, 4) shows image pixel (2, 1), as the image is placed at (2, 3). Fading out changes
    // nothing at degree 0.
    const struct {
        std::int32_t degree;
        bool fadeOut;
        bool drawn;
    } cases[] = {{0, false, true}, {0, true, true}, {256, true, false}};
    for (const auto& c : cases) {
        VSuperShading shading;
        EffectCanvas canvas(10, 8, kBackground);
        const ImageTransferParam transfer = PlainSpriteTransfer(image, 2, 3);
        DrawShading(canvas.Draw(), VSuperDrawSource{image, {2, 3}, &transfer}, &shading, c.degree, false,
                    c.fadeOut);
        EXPECT_EQ(canvas.At(4, 4), c.drawn ? GradientAt(2, 1) : kBackground) << c.degree;
        EXPECT_EQ(canvas.At(1, 1), kBackground);
    }
    ImageRelease(image);
}

TEST(SuperSmashCutting, StaggersHalfStepsIntoBricks) {
    // With division 1 rows step by half a piece, 8 for size 16, and every other row starts 8 in. A
    // clipped row ends the cutting only if it is a shifted one: at height 40 the row at 32 is
    // clipped but starts at 0 and stays, while at height 36 the shifted row at 24 would reach 40
    // and is dropped.
    const struct {
        std::int32_t width, height, size, division;
        std::vector<std::int32_t> rowTops;
        std::vector<std::int32_t> rowStarts;
    } cases[] = {
        {40, 40, 16, 1, {0, 8, 16, 24, 32}, {0, 8, 0, 8, 0}},
        {40, 36, 16, 1, {0, 8, 16}, {0, 8, 0}},  // the clipped row at 24 starts at 8: cutting ends
        {40, 40, 16, 0, {0, 16, 32}, {0, 0, 0}},
        {5, 5, 1, 1, {0, 1, 2, 3, 4}, {0, 0, 0, 0, 0}},  // half of 1 is held at 1
    };
    for (const auto& c : cases) {
        const std::vector<ImageRect> rects = SmashPieceRects(c.width, c.height, {c.size, c.size}, c.division);
        std::vector<std::int32_t> tops, starts;
        for (const ImageRect& r : rects) {
            // Pieces come row by row, so a new top marks a new row and its first piece gives the
            // row's start.
            if (tops.empty() || tops.back() != r.top) {
                tops.push_back(r.top);
                starts.push_back(r.left);
            }
            EXPECT_LE(r.right, c.width);
            EXPECT_LE(r.bottom, c.height);
            EXPECT_EQ(r.right - r.left, std::min(c.size, c.width - r.left));
        }
        EXPECT_EQ(tops, c.rowTops) << c.width << "x" << c.height;
        EXPECT_EQ(starts, c.rowStarts);
    }
    EXPECT_TRUE(SmashPieceRects(40, 40, {0, 0}, 0).empty());
}

TEST(SuperSmashRandom, StepsTheGeneratorOfTheEffect) {
    VSmashRandom random(0);
    EXPECT_FLOAT_EQ(random.Next(), -0.631f);
    EXPECT_FLOAT_EQ(random.Next(), 0.147f);
}

TEST(SuperSmashMotion, WaitsForTheDelayThenFliesSlowsAndFalls) {
    VSuperEffectParam param;
    param.gravity[1] = 10.0f;
    SmashPiece piece;
    piece.centre[0] = 5.0f;
    piece.centre[1] = 6.0f;
    piece.velocity[0] = 100.0f;
    piece.spin[2] = 90.0f;
    piece.delay = 500;
    for (const std::int32_t t : {0, 250, 500}) {
        piece.Move(t, param);
        EXPECT_FLOAT_EQ(piece.position[0], 5.0f) << t;
        EXPECT_FLOAT_EQ(piece.position[1], 6.0f) << t;
        EXPECT_FLOAT_EQ(piece.angles[2], 0.0f) << t;
    }
    // Move works from the centre and the time since the delay, not from the last position, so the
    // later call for 1500 may go back in time. Here 2 seconds have passed: y is 6 + 10 × 2², with
    // no factor of one half.
    piece.Move(2500, param);
    EXPECT_FLOAT_EQ(piece.position[0], 205.0f);
    EXPECT_FLOAT_EQ(piece.position[1], 46.0f);
    EXPECT_FLOAT_EQ(piece.angles[2], 180.0f);
    param.deceleration = 0.5f;
    piece.Move(1500, param);
    // The slowed travel fits a sum of hundredth-second steps that shrink by a constant factor:
    // 0.01 × (1 - 0.5) / (1 - 0.5^0.01) = 0.72385 for one second. At a deceleration of 1 or more
    // only the first step, 0.01, is left; a negative one gives no travel.
    EXPECT_NEAR(piece.position[0], 5.0 + 100.0 * 0.723850408555424, 1e-3);
    const struct {
        double seconds;
        float deceleration;
        double travel;
    } cases[] = {{2.0, 0.0f, 2.0}, {0.0, 0.5f, 0.0}, {1.0, -0.5f, 0.0}, {1.0, 1.0f, 0.01}, {1.0, 3.0f, 0.01}};
    for (const auto& c : cases) EXPECT_NEAR(SmashTravelTime(c.seconds, c.deceleration), c.travel, 1e-9);
}

TEST(SuperSmashMask, LevelRunsFromOpaqueToTheAlphaRange) {
    // Up to and including the delay the level is 256. After that it is -256 × alphaRange × time
    // since the delay / whole duration, so it jumps below zero instead of gliding down: degree 256
    // with a delay of 500 in 1000 ms gives -128. A duration of 0 counts as run through.
    const struct {
        std::int32_t degree, delay, msPerDegree, alphaRange, level;
    } cases[] = {
        {0, 0, 1000, 1, 256},    {256, 0, 1000, 1, -256},  {256, 0, 1000, 4, -1024},
        {128, 0, 1000, 1, -128}, {128, 500, 1000, 1, 256}, {256, 500, 1000, 1, -128},
        {300, 0, 0, 2, -512},    {-50, 0, 1000, 1, 256},
    };
    for (const auto& c : cases) {
        VSuperEffectParam param;
        param.milliSecPerDegree = c.msPerDegree;
        param.alphaRange = c.alphaRange;
        EXPECT_EQ(SmashMaskLevel(c.degree, c.delay, param), c.level) << c.degree << " after " << c.delay;
    }
}

TEST(SuperSmashCutting, GivesPiecesOutwardSpeedDelaysAndNoNaNAtTheCentre) {
    ImageBuffer* image = MakeGradientImage(48, 16);
    VSuperEffectParam param;
    param.meshSize = 16;
    param.smashPower = 100.0f;
    param.smashDelay = 2.0f;
    param.velocity[1] = -5.0f;
    // The three pieces have their centres at x 8, 24 and 40. A direction found by dividing by the
    // middle one's distance of 0 would be NaN and fail the comparisons. Delays grow with distance,
    // 2 × 16 = 32 for the outer pieces.
    const VSmashPieces pieces = CutSmashPieces(image, param, false, 1234);
    ASSERT_EQ(pieces.size(), 3u);
    // The middle piece's centre (24, 8) is the smash centre: no direction, so no outward speed.
    EXPECT_FLOAT_EQ(pieces[1]->velocity[0], 0.0f);
    EXPECT_FLOAT_EQ(pieces[1]->velocity[1], -5.0f);
    EXPECT_EQ(pieces[1]->delay, 0);
    // The others lie 16 pixels away: speed 100 × (1 + 1/4) outward.
    EXPECT_FLOAT_EQ(pieces[0]->velocity[0], -125.0f);
    EXPECT_FLOAT_EQ(pieces[2]->velocity[0], 125.0f);
    EXPECT_EQ(pieces[2]->delay, 32);
    EXPECT_FLOAT_EQ(pieces[0]->position[0], 8.0f);
    EXPECT_EQ(pieces[2]->halfWidth, 8);
    ImageRelease(image);
}

TEST(SuperSmashDrawing, PiecesAtRestReassembleTheImage) {
    ImageBuffer* image = MakeGradientImage(20, 12);
    VSuperEffectParam param;
    param.meshSize = 8;
    param.meshDivision = 1;
    for (const bool threeD : {false, true}) {
        const VSmashPieces pieces = CutSmashPieces(image, param, threeD, 1);
        EffectCanvas canvas(32, 24, kBackground);
        const ImageTransferParam transfer = PlainSpriteTransfer(image, 5, 6);
        const VSuperDrawSource source{image, {5, 6}, &transfer};
        if (threeD)
            DrawSmashPieces3D(canvas.Render(), source, pieces, 0);
        else
            DrawSmashPieces2D(canvas.Draw(), source, pieces, 0);
        std::int32_t drawn = 0;
        for (std::int32_t y = 0; y < 24; ++y)
            for (std::int32_t x = 0; x < 32; ++x) {
                const std::int32_t u = x - 5, v = y - 6;
                const bool inside = u >= 0 && v >= 0 && u < 20 && v < 12;
                const std::uint32_t pixel = canvas.At(x, y);
                // The polygons of the 3D form leave out the top row of a piece that no other
                // piece covers; every pixel drawn is in its place.
                if (threeD && inside && pixel == kBackground) continue;
                EXPECT_EQ(pixel, inside ? GradientAt(u, v) : kBackground)
                    << (threeD ? "3D " : "2D ") << x << "," << y;
                drawn += inside ? 1 : 0;
            }
        // The 3D form may lose 24 pixels: the 20 of the image's top row, and columns 0 to 3 of row
        // 8, since the shifted row of pieces above starts at column 4 and cannot cover them.
        EXPECT_GE(drawn, threeD ? 20 * 12 - 24 : 20 * 12);
    }
    ImageRelease(image);
}

TEST(SuperSmashDrawing, AMaskDissolvesThePiecesInsteadOfFading) {
    ImageBuffer* image = MakeGradientImage(8, 8);
    ImageBuffer* mask = ImageCreateBuffer(2, 8, 8, 8, 0);
    ImageFill(mask, 128);
    VSuperEffectParam param;
    // The mask's size, 8 × 8 here, sets the size of the pieces in place of meshSize.
    param.image = mask;
    const VSmashPieces pieces = CutSmashPieces(image, param, false, 1);
    ASSERT_EQ(pieces.size(), 1u);
    ASSERT_TRUE(pieces[0]->HasMask());
    // A masked piece keeps transparency 0 even at degree 200, so that it does not fade while it
    // dissolves.
    EXPECT_EQ(SmashPieceTransparency(*pieces[0], 200), 0);
    const ImageTransferParam transfer = PlainSpriteTransfer(image, 0, 0);
    {
        EffectCanvas canvas(8, 8, kBackground);
        DrawSmashPieces2D(canvas.Draw(), VSuperDrawSource{image, {0, 0}, &transfer}, pieces, 0);
        EXPECT_EQ(canvas.At(3, 4), GradientAt(3, 4));
    }
    // This takes the piece's mask to its last level, where the even grey of 128 shows nothing.
    pieces[0]->ComposeMask(256, param);
    {
        EffectCanvas canvas(8, 8, kBackground);
        DrawSmashPieces2D(canvas.Draw(), VSuperDrawSource{image, {0, 0}, &transfer}, pieces, 256);
        EXPECT_EQ(canvas.At(3, 4), kBackground);
    }
    ImageRelease(mask);
    // A mask of another depth cannot be composed: it only sizes the pieces, which then fade.
    ImageBuffer* colour = ImageCreateBuffer(kImageFormatRGB, 4, 4, 32, 0);
    param.image = colour;
    const VSmashPieces plain = CutSmashPieces(image, param, false, 1);
    ASSERT_EQ(plain.size(), 4u);
    EXPECT_FALSE(plain[0]->HasMask());
    // The fade lags behind the degree: halfway through, transparency is 64 and not 128.
    EXPECT_EQ(SmashPieceTransparency(*plain[0], 128), 64);
    ImageRelease(colour);
    ImageRelease(image);
}

}  // namespace
