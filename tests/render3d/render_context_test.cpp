/*
 * Checks the state a render context derives from its settings, and that its embedded 2D drawing
 * context agrees with it. The tests drive the context through its operations table and then read
 * its fields directly, so they depend on the field layout as well as on the return codes. Binding
 * a target comes first in most of them, since it sets the clip and the projection centre and drops
 * the lights. Expected numbers are chosen so that rounding, clamping and order of components show
 * up.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/draw/draw_context.h"
#include "graphics/draw/image_transfer.h"
#include "render3d/renderer/render_context_create.h"
#include "tests/render3d/render_scene.h"

namespace {

// With no target bound, drawPrepared must answer with a code instead of drawing. The far limit is
// 2 to the power 32, which a float holds exactly, so plain equality works here.
TEST(RenderContext, AFreshContextDrawsNothingAndAnswersNotPrepared) {
    VRenderContext* ctx = CreateRenderContext();
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->operations.drawPrepared(ctx), kRenderNotPrepared);
    EXPECT_EQ(ctx->nearZ, 1.0f);
    EXPECT_EQ(ctx->farZ, 4294967296.0f);
    EXPECT_EQ(ctx->surfaceFlagMask, ~0x70u);
    ctx->operations.destroy(ctx);
}

// For a 64x48 target the default position is half the width, half the height and, as distance, the
// full width: 32, 24, 64.
TEST(RenderContext, BindingWithoutAScreenPositionCentresTheProjectionAndTheOriginMovesIt) {
    RenderScene scene(64, 48);
    VRenderContext* ctx = scene.ctx;
    const float* position = ctx->operations.getScreenPosition(ctx);
    EXPECT_EQ((std::vector<float>(position, position + 3)), (std::vector<float>{32, 24, 64}));
    EXPECT_EQ(ctx->projectionCentre[0], 32);
    ImageDrawContext* draw = ctx->operations.getDrawContext(ctx);
    const ImagePoint origin{5, -3};
    // Set through the embedded context, yet it reaches the projection: 32 + 5 = 37 and 24 - 3 =
    // 21. The screen position itself stays at 32, so the origin is added to it and not stored in
    // it.
    draw->operations.setOrigin(draw, &origin);
    EXPECT_EQ(ctx->projectionCentre[0], 37);
    EXPECT_EQ(ctx->projectionCentre[1], 21);
    EXPECT_EQ(ctx->screenPosition[0], 32);
    // A given position replaces the centre; the origin still adds to it.
    const float given[3] = {10, 11, 100};
    // The origin outlives the new binding: 10 + 5 = 15 and 11 - 3 = 8. The third component becomes
    // the screen distance.
    ctx->operations.setTarget(ctx, scene.target, nullptr, scene.depth, given);
    EXPECT_EQ(ctx->projectionCentre[0], 15);
    EXPECT_EQ(ctx->projectionCentre[1], 8);
    EXPECT_EQ(ctx->screenDistance, 100);
}

// Both calls answer 0 as if they had worked, but the render context keeps ownership of the
// binding. The embedded context can still be queried after its destroy, and its mask is the
// scene's Z buffer.
TEST(RenderContext, TheEmbeddedContextsDestroyAndSetTargetLeaveTheRenderContextsBinding) {
    RenderScene scene;
    ImageDrawContext* draw = scene.ctx->operations.getDrawContext(scene.ctx);
    EXPECT_EQ(draw->operations.setTarget(draw, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(draw->operations.destroy(draw), 0);
    ImageDrawTarget bound{};
    draw->operations.getTarget(draw, &bound);
    EXPECT_EQ(bound.target, scene.target);
    EXPECT_EQ(bound.mask, scene.depth);
}

// The same 2D drawing through the render context's embedded context and through a plain drawing
// context, into two images: they must come out identical.
TEST(RenderContext, TheEmbeddedContextDrawsExactlyAsThePlainDrawingContext) {
    RenderScene scene(40, 30, false);
    ImageBuffer* plainTarget = ImageCreateBuffer(kImageFormatRGB, 40, 30, 32, 0);
    // Both images must start from the same background, because blended shapes mix with what is
    // already there.
    ImageFill(plainTarget, kBackground);
    ImageDrawContext* plain = ImageCreateDrawContext();
    plain->operations.setTarget(plain, plainTarget, nullptr, nullptr);
    ImageBuffer* source = ImageCreateBuffer(kImageFormatRGB, 8, 8, 32, 0);
    // x goes into the bits from 16 up and y into the low byte, so all 64 pixels differ and a wrong
    // sample shows; pixel (7, 7) is 0x00D200D2.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ImageSetPixel(source, x, y, static_cast<std::uint32_t>(x * 30 << 16 | y * 30));
    // Turns and enlarges at once: the scale is the square root of 1.5 * 1.5 + 0.5 * 0.5, about
    // 1.58, so samples fall between source pixels.
    const float matrix[4] = {1.5f, 0.5f, -0.5f, 1.5f};
    for (ImageDrawContext* draw : {scene.ctx->operations.getDrawContext(scene.ctx), plain}) {
        const ImagePoint origin{2, 1};
        draw->operations.setOrigin(draw, &origin);
        const ImageRect rect{3, 4, 20, 12};
        draw->operations.rectangle(draw, &rect, 0x00FF8040, 100, kShapeBlend);
        draw->operations.line(draw, 0, 29, 39, 0, 0x0000FF00, 0, 0);
        const ImagePoint centre{25, 20};
        const ImageSize radius{7, 5};
        draw->operations.ellipse(draw, &centre, &radius, 0x000000FF, 0, 0);
        ImageTransferParam param{};
        param.flags = kTransferTransformed;
        param.x = 12;
        param.y = 10;
        param.source = source;
        param.transparency = 60;
        param.matrix = matrix;
        // Asserted because the transfer below relies on a successful preparation.
        ASSERT_EQ(draw->operations.prepareTransfer(draw, &param), 0);
        draw->operations.transfer(draw);
    }
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(scene.Pixel(x, y), ImageGetPixel(plainTarget, x, y) & 0xFFFFFF) << x << "," << y;
    // Two untouched images would also be identical, so this demands that more than 100 of the 1200
    // pixels were really drawn on.
    EXPECT_GT(40 * 30 - scene.Count(kBackground), 100);
    plain->operations.destroy(plain);
    ImageRelease(plainTarget);
    ImageRelease(source);
}

// The destination comes first in copyWithClipRect. The source's own clip is the whole target, 0 to
// 63 by 0 to 47.
TEST(RenderContext, CopyingWithAClipRectangleIntersectsTheClipsAndSharesTheLights) {
    RenderScene scene(64, 48);
    VRenderContext* source = scene.ctx;
    const VLightRecord lights[] = {{kLightAmbient, {10, 20, 30, 0}, 1, 0, {0, 0, 0}, 0},
                                   {kLightDirectional, {200, 100, 50, 0}, 1, 0, {0, 0, 1}, 0}};
    source->operations.setLightEntries(source, 0, 2, lights);
    source->operations.setZClipRange(source, 2, 500);
    source->operations.setRenderFunctionFlags(source, 0x03);
    struct Case {
        ImageRect rect;
        std::int32_t result;
        ImageRect clip;
    };
    // Result 1 reports an empty intersection, yet the clip kept is still a valid rectangle one
    // pixel wide or high, so a caller must look at the result and not at the clip. For {70, 5, 90,
    // 10} the right edge 63 lies left of 70, is raised to 70, and both are then held at 63.
    const Case cases[] = {
        {{10, 5, 20, 40}, 0, {10, 5, 20, 40}},
        {{-10, -10, 100, 100}, 0, {0, 0, 63, 47}},
        {{70, 5, 90, 10},
         1,
         {63, 5, 63, 10}},  // right of the clip: right becomes left (then held in the target)
        {{10, 60, 20, 70}, 1, {10, 47, 20, 47}},  // below: bottom becomes top
    };
    for (const Case& c : cases) {
        VRenderContext* copy = CreateRenderContext();
        EXPECT_EQ(source->operations.copyWithClipRect(copy, source, &c.rect), c.result);
        const ImageRect& clip = copy->draw.clip;
        EXPECT_EQ((std::vector<int>{clip.left, clip.top, clip.right, clip.bottom}),
                  (std::vector<int>{c.clip.left, c.clip.top, c.clip.right, c.clip.bottom}));
        // Compares the pointers: the copy uses the source's table itself, so the source has to
        // outlive its copies.
        EXPECT_EQ(copy->directionalLights, source->directionalLights);
        EXPECT_EQ(copy->directionalCount, 1u);
        EXPECT_EQ(copy->ambientSum[2], 30);
        EXPECT_EQ(copy->nearZ, 2);
        EXPECT_EQ(copy->farZ, 500);
        EXPECT_EQ(copy->renderFunctionFlags, 0x03u);
        EXPECT_EQ(copy->draw.target, scene.target);
        EXPECT_EQ(copy->draw.mask, scene.depth);
        // Destroying the copy leaves the source's shared tables alone.
        copy->operations.destroy(copy);
        EXPECT_EQ(source->directionalLights[0].colour[0], 200);
    }
}

// Forced flags and mask depend on the processor flags and the ray settings as well as on the
// argument, so both are set before each call that should see them.
TEST(RenderContext, RenderFunctionFlagsDeriveTheForcedSurfaceFlagsAndTheMask) {
    RenderScene scene;
    VRenderContext* ctx = scene.ctx;
    DetectProcessorType(0);
    MaskProcessorType(kProcessorSSE2 | kProcessorSSE3);
    // Without SSE2 and SSE3 the bit 0x100 is dropped, 0x174 becoming 0x74, and the four mask bits
    // in 0x470 are all closed.
    ctx->operations.setRenderFunctionFlags(ctx, 0x174);
    EXPECT_EQ(ctx->renderFunctionFlags, 0x74u);
    EXPECT_EQ(ctx->forcedSurfaceFlags, 0x04u);
    EXPECT_EQ(ctx->surfaceFlagMask & 0x470u, 0u);
    // Processor flags are global, so this also restores them for later tests; the checks above use
    // EXPECT, which lets a failing run get here.
    DetectProcessorType(0);
    const VRayPassSettings settings{kRayShadows | kRayRefractions, 100, 50, 2};
    ctx->operations.setRayPassSettings(ctx, &settings);
    // Now 0x100 is kept. The settings name shadows and refractions only, and bit 0x20 stays out of
    // both the forced flags (0x54) and the mask (0x450). The reciprocal is 1 / 100.
    ctx->operations.setRenderFunctionFlags(ctx, 0x176);
    EXPECT_EQ(ctx->renderFunctionFlags, 0x176u);
    EXPECT_EQ(ctx->forcedSurfaceFlags, 0x54u);
    EXPECT_EQ(ctx->surfaceFlagMask & 0x470u, 0x450u);
    EXPECT_FLOAT_EQ(ctx->shadowRangeReciprocal, 0.01f);
}

// Ambient lights add up without a cap at 255: 200 + 200 = 400. The record of kind 99 is skipped,
// as it changes neither the sum nor the counts.
TEST(RenderContext, LightRecordsBuildTheAmbientSumTheTablesAndTheFog) {
    RenderScene scene;
    VRenderContext* ctx = scene.ctx;
    const VLightRecord lights[] = {
        {kLightAmbient, {200, 200, 200, 0}, 1, 0, {0, 0, 0}, 0},
        {kLightAmbient, {200, 200, 200, 0}, 1, 0, {0, 0, 0}, 0},
        {kLightDirectional, {255, 128, 0, 0}, 0.5f, 0, {3, 0, 4}, 0},
        {kLightPoint, {1, 2, 3, 0}, 7, 0, {5, 6, 7}, 0},
        {kLightFog, {9, 8, 7, 0}, 128, 20, {0, 0, 0}, 0},
        {99, {1, 1, 1, 0}, 1, 0, {0, 0, 0}, 0},
    };
    ctx->operations.setLightEntries(ctx, 0, 6, lights);
    EXPECT_EQ(ctx->ambientSum[0], 400);
    ASSERT_EQ(ctx->directionalCount, 1u);
    // The direction is normalised and scaled by 256: (3, 0, 4) has length 5, so 0.6 gives 153.6,
    // rounded to 154, and 0.8 gives 204.8, rounded to 205. The colour is multiplied by the
    // intensity 0.5 and loses its fraction, 127.5 becoming 127.
    const VDirectionalLight& d = ctx->directionalLights[0];
    EXPECT_EQ((std::vector<int>{d.direction[0], d.direction[1], d.direction[2]}),
              (std::vector<int>{154, 0, 205}));
    EXPECT_EQ((std::vector<int>{d.colour[0], d.colour[1], d.colour[2]}), (std::vector<int>{127, 64, 0}));
    ASSERT_EQ(ctx->pointCount, 1u);
    // A point light keeps intensity and colour apart: the 3 is not multiplied by 7.
    EXPECT_EQ(ctx->pointLights[0].intensity, 7);
    EXPECT_EQ(ctx->pointLights[0].colour[2], 3);
    EXPECT_EQ(ctx->fogScale, 2.0f);
    EXPECT_EQ(ctx->fogStart, 20);
    EXPECT_EQ(ctx->fogColour[0], 9);
    // Binding a target again drops the lights.
    ctx->operations.setTarget(ctx, scene.target, nullptr, scene.depth, nullptr);
    EXPECT_EQ(ctx->directionalCount, 0u);
    EXPECT_EQ(ctx->pointCount, 0u);
}

// Only the rectangle is kept: its right edge 200 is cut to the clip's 63. The two ray calls answer
// with their code even for null and empty arguments.
TEST(RenderContext, TheRayPassIsUnavailableAndItsRectangleIsTheClipIntersection) {
    RenderScene scene;
    VRenderContext* ctx = scene.ctx;
    const ImageRect rect{10, 10, 200, 20};
    EXPECT_EQ(ctx->operations.setRayPassRect(ctx, &rect), 0);
    EXPECT_EQ(
        (std::vector<int>{ctx->passRect.left, ctx->passRect.top, ctx->passRect.right, ctx->passRect.bottom}),
        (std::vector<int>{10, 10, 63, 20}));
    EXPECT_EQ(ctx->operations.runRayPass(ctx, nullptr), kRayPassUnavailable);
    EXPECT_EQ(ctx->operations.buildRayPlaneLists(ctx, scene.heap, nullptr, 0, nullptr, 0, nullptr, 0),
              kRayPassUnavailable);
}

TEST(RenderContext, TheEnvironmentMatrixIsTheInverseTransposeOrTheIdentityForASingularOne) {
    RenderScene scene;
    VRenderContext* ctx = scene.ctx;
    ImageBufferInfo* const pairs[3][2] = {};
    // Rows are four floats apart, so the 3x3 part sits at indices 0 to 2, 4 to 6 and 8 to 10. The
    // comparisons stop after index 10, the last of these.
    const float scale[12] = {2, 0, 0, 0, 0, 4, 0, 0, 1, 0, 0.5f, 0};
    ctx->operations.setEnvironmentMap(ctx, scale, pairs);
    // inverse = {0.5, 0, 0; 0, 0.25, 0; -1, 0, 2}; its transpose.
    EXPECT_EQ((std::vector<float>(ctx->environmentMatrix, ctx->environmentMatrix + 11)),
              (std::vector<float>{0.5f, 0, -1, 0, 0, 0.25f, 0, 0, 0, 0, 2}));
    // The second row is twice the first, so the determinant is 0 and no inverse exists. The
    // identity must replace the matrix left by the call before.
    const float singular[12] = {1, 2, 3, 0, 2, 4, 6, 0, 0, 0, 1, 0};
    ctx->operations.setEnvironmentMap(ctx, singular, pairs);
    EXPECT_EQ((std::vector<float>(ctx->environmentMatrix, ctx->environmentMatrix + 11)),
              (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
}

}  // namespace
