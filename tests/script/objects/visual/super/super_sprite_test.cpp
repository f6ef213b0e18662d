// The SuperSprite's own state: installing and dropping effects, the degree that each effect
// follows, the automatic steps gated by the global animation flags, the rectangles it reports
// and its drawing through a render context.
#include <gtest/gtest.h>

#include <vector>

#include "script/objects/visual/super/qs_super_sprite.h"
#include "sprite/animation/animation_sprite.h"
#include "tests/script/objects/visual/super/effect_canvas.h"

namespace {

// The canvas colour around the sprite, which shows whether drawing spills over its edges.
constexpr std::uint32_t kBackground = 0x102030;

class SuperSpriteState : public testing::Test {
protected:
    // The 100 × 40 image placed at (10, 5) covers x 10 to 109 and y 5 to 44, which is where the
    // rectangles and sample points below come from. The gradient repeats every 32 columns, so
    // expected colours must use the same remainder.
    void SetUp() override {
        sprite.CreateImage(kImageFormatRGB, 100, 40, 32, 0);
        for (std::int32_t y = 0; y < 40; ++y)
            for (std::int32_t x = 0; x < 100; ++x)
                ImageSetPixel(sprite.GetImage(), x, y, GradientAt(x % 32, y));
        sprite.SetPosition(10, 5);
        sprite.SetVisible(true);
    }
    // The animation flags are global and outlive the fixture, so a test that clears one would stop
    // the steps in the tests after it.
    void TearDown() override { SetGlobalAnimationFlags(7, 0xFFFFFFFF); }

    // Everything but the type keeps its default, so the interval, degree step and mesh size are 0
    // until a test sets them.
    VSuperEffectParam Effect(std::int32_t type) {
        VSuperEffectParam param;
        param.type = type;
        return param;
    }

    VQSSuperSprite sprite;
};

TEST_F(SuperSpriteState, StepsEveryIntervalWhileEffectAnimationIsOn) {
    VSuperEffectParam param = Effect(kEffectFilterWhite);
    param.interval = 100;
    param.degreeStep = 16;
    sprite.ApplyEffect(param);
    // 350 ms hold three whole intervals of 100: the degree becomes 3 × 16 = 48 and 50 ms are
    // carried over. Another 40 ms make 90, still too little for a step.
    sprite.AdvanceTime(350);
    EXPECT_EQ(sprite.GetBlendDegreeValue(), 48);
    EXPECT_EQ(sprite.GetAccumulatedTime(), 50);
    sprite.AdvanceTime(40);
    EXPECT_EQ(sprite.GetBlendDegreeValue(), 48);
    // Clears the effect animation bit. Time still accumulates: 90 + 100 = 190 gives one step,
    // which resets the degree to 0 instead of adding 16, and leaves 90.
    SetGlobalAnimationFlags(0, 4);
    sprite.AdvanceTime(100);
    EXPECT_EQ(sprite.GetBlendDegreeValue(), 0);
    EXPECT_EQ(sprite.GetAccumulatedTime(), 90);
}

TEST_F(SuperSpriteState, ADegreePastSevenSixtySevenCyclesThroughTheLastQuarter) {
    VSuperEffectParam param = Effect(kEffectRasterScroll);
    param.interval = 10;
    param.degreeStep = 64;
    sprite.ApplyEffect(param);
    // From 640 a step of 64 gives 704; the next would give 768, past 767, and so falls back by 256
    // to 512. The degree then stays between 512 and 767 and does not restart at 0.
    sprite.SetBlendDegreeValue(640);
    std::vector<std::int32_t> seen;
    for (int i = 0; i < 6; ++i) {
        sprite.AdvanceTime(10);
        seen.push_back(sprite.GetBlendDegreeValue());
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{704, 512, 576, 640, 704, 512}));
}

TEST_F(SuperSpriteState, TileOffsetsScrollInsideOneImageSize) {
    VSuperEffectParam param = Effect(kEffectTileImage);
    param.interval = 10;
    param.speed = {3, -7};
    param.view = {250, 90};
    sprite.ApplyEffect(param);
    for (int i = 0; i < 100; ++i) {
        // The gaps of 10, 20 and 30 ms make one, two or three steps in a single call, so the wrap
        // must also hold when several steps are taken at once. Both offsets stay above minus the
        // image size and at or below 0, whatever the sign of the speed.
        sprite.AdvanceTime(10 + i % 3 * 10);
        ASSERT_GT(sprite.GetScrollOffset().x, -100);
        ASSERT_LE(sprite.GetScrollOffset().x, 0);
        ASSERT_GT(sprite.GetScrollOffset().y, -40);
        ASSERT_LE(sprite.GetScrollOffset().y, 0);
    }
    // Tile steps move the offset; the degree stays at 0 because degreeStep is 0.
    EXPECT_EQ(sprite.GetBlendDegreeValue(), 0);
    ImageRect rect;
    // For tiles the view size replaces the image size: 10 + 250 = 260 and 5 + 90 = 95.
    sprite.GetRect(&rect);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.right, 260);
    EXPECT_EQ(rect.bottom, 95);
}

TEST_F(SuperSpriteState, InstallingAnEffectDropsThePreviousOnesState) {
    VSuperEffectParam smash = Effect(kEffectSmashParticle2D);
    smash.meshSize = 20;
    sprite.ApplyEffect(smash);
    // Pieces of 20 pixels cut the 100 × 40 image into 5 × 2 = 10.
    EXPECT_EQ(sprite.GetSmashPieces().size(), 10u);
    EXPECT_EQ(sprite.GetDrawFlags(), 4u);
    sprite.ApplyEffect(Effect(kEffectWaveCircle));
    EXPECT_TRUE(sprite.GetSmashPieces().empty());
    // The mesh size is 0 here, so the cell size is the fallback of 16. 100 / 16 rounds up to 7
    // cells, which need 8 points.
    EXPECT_EQ(sprite.GetMesh().GetPointsPerRow(), 8);  // 16-pixel cells over 100 pixels
    sprite.ReleaseResource();
    EXPECT_EQ(sprite.GetEffect(), kEffectNothing);
    EXPECT_TRUE(sprite.GetMesh().IsEmpty());
}

TEST_F(SuperSpriteState, MeshWarpFollowsTheDegreeAndRefusesShortArrays) {
    // A 1 × 1 mesh: frame 0 the image's corners, frame 1 the same 10 pixels further right.
    const std::vector<float> frames = {0, 0, 100, 0, 0, 40, 100, 40, 10, 0, 110, 0, 10, 40, 110, 40};
    // Three key frames of four points need 24 floats and only 16 are given, so the call fails
    // before it changes the effect.
    EXPECT_FALSE(sprite.SetMeshWarp(1, 1, 3, frames, {}));
    EXPECT_EQ(sprite.GetEffect(), kEffectNothing);
    ASSERT_TRUE(sprite.SetMeshWarp(1, 1, 2, frames, {}));
    EXPECT_EQ(sprite.GetEffect(), kEffectMeshWarp);
    // Degree 128 lies halfway between the two key frames, so the first corner's x is halfway from
    // 0 to 10.
    sprite.SetBlendDegreeValue(128);
    EXPECT_FLOAT_EQ(sprite.GetMesh().GetWarpedGrid()[0], 5.0f);
    ImageRect rect;
    sprite.GetRect(&rect);
    // The rectangle follows the warped points, not the image, and starts one pixel further left
    // than the leftmost point.
    EXPECT_EQ(rect.left, 10 + 5 - 1);
}

TEST_F(SuperSpriteState, ReportsTheRectangleOfEachEffect) {
    const struct {
        std::int32_t effect;
        ImageRect rect;
    } cases[] = {
        {kEffectFilterDark, {10, 5, 110, 45}},
        {kEffectRasterScroll, {4, 5, 116, 45}},
        {kEffectSmashParticle3D, {10, 5, 110, 45}},
    };
    for (const auto& c : cases) {
        VSuperEffectParam param = Effect(c.effect);
        // Only RasterScroll uses the shaking width, and by its magnitude: -6 widens the rectangle
        // by 6 on both sides, from 10 to 4 and from 110 to 116. The other two effects report the
        // plain image rectangle.
        param.shakingWidth = -6;
        sprite.ApplyEffect(param);
        ImageRect rect;
        sprite.GetRect(&rect);
        EXPECT_EQ(rect.left, c.rect.left) << c.effect;
        EXPECT_EQ(rect.top, c.rect.top) << c.effect;
        EXPECT_EQ(rect.right, c.rect.right) << c.effect;
        EXPECT_EQ(rect.bottom, c.rect.bottom) << c.effect;
    }
    ImageRect opaque;
    sprite.ApplyEffect(Effect(kEffectFilterLight));
    // At degree 0 the light filter still covers its area opaquely; from degree 1 the sprite must
    // stop claiming an opaque rectangle, since what lies behind it has to be drawn.
    EXPECT_TRUE(sprite.GetOpaqueRect(&opaque));
    sprite.SetBlendDegreeValue(1);
    EXPECT_FALSE(sprite.GetOpaqueRect(&opaque));
}

TEST_F(SuperSpriteState, DrawsItsEffectThroughTheRenderContext) {
    const struct {
        std::int32_t effect, degree;
        std::uint32_t added;
    } cases[] = {
        {kEffectNothing, 0, 0},    {kEffectFilterLight, 16, 0x101010}, {kEffectFilterDark, 0, 0},
        {kEffectShadingOff, 0, 0}, {kEffectSmashParticle2D, 0, 0},
    };
    for (const auto& c : cases) {
        VSuperEffectParam param = Effect(c.effect);
        param.meshSize = 10;
        sprite.ApplyEffect(param);
        sprite.SetBlendDegreeValue(c.degree);
        EffectCanvas canvas(120, 50, kBackground);
        sprite.Draw(canvas.Render());
        // The first, an inner and the last pixel of the image. The expected colour is a plain sum,
        // so it holds only while no channel of the gradient passes 255 after the 16 is added.
        for (const ImagePoint p : {ImagePoint{10, 5}, ImagePoint{60, 30}, ImagePoint{109, 44}})
            EXPECT_EQ(canvas.At(p.x, p.y), GradientAt((p.x - 10) % 32, p.y - 5) + c.added) << c.effect;
        // One pixel outside the left and the right edge must stay background.
        EXPECT_EQ(canvas.At(9, 5), kBackground) << c.effect;
        EXPECT_EQ(canvas.At(110, 44), kBackground) << c.effect;
    }
}

// The copy gets its own image buffer with the same pixels and starts without an effect. Duplicate
// hands ownership to the caller, who deletes the copy.
TEST(SuperSpriteCopy, DuplicateCopiesTheImageButNotTheEffect) {
    VQSSuperSprite sprite;
    sprite.CreateImage(kImageFormatRGB, 8, 8, 32, 0);
    ImageFill(sprite.GetImage(), 0x123456);
    VSuperEffectParam param;
    param.type = kEffectFilterBlack;
    sprite.ApplyEffect(param);
    VQSObject* copy = sprite.Duplicate();
    auto* super = VQSSuperSpriteCast(copy);
    ASSERT_NE(super, nullptr);
    EXPECT_EQ(super->GetEffect(), kEffectNothing);
    ASSERT_NE(super->GetImage(), nullptr);
    EXPECT_NE(super->GetImage(), sprite.GetImage());
    EXPECT_EQ(ImageGetPixel(super->GetImage(), 3, 3) & 0xFFFFFF, 0x123456u);
    delete copy;
}

}  // namespace
