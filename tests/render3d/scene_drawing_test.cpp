/*
 * Draws small scenes through a render context's operations and checks pixels, depths, pixel counts
 * and hashes of what comes out. A primitive is built into an entry on the scene's stack heap,
 * clipped and projected, then prepared; the final draw call takes no entry, only the context, so
 * preparing must come directly before it. DrawPolygon runs this path for vertex polygons, while
 * tests of images, planes and meshes make the calls themselves and free polygons start at the
 * prepare step. Expected positions follow from one view: x and y are multiplied by 64 / z and
 * added to the centre (32, 24) of the 64 × 48 target. Pixels do not carry over between tests,
 * since each test makes its own scenes.
 */
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "render3d/math/vector_math_routines.h"
#include "tests/render3d/render_scene.h"

namespace {

// The top byte stays zero in these colours, because Pixel() masks it off before answering; a
// constant with alpha bits would never compare equal to it.
constexpr std::uint32_t kRed = 0x00FF0000;
constexpr std::uint32_t kGreen = 0x0000FF00;
constexpr std::uint32_t kBlue = 0x000000FF;

// The surface borrows the texture: the caller releases it, and only after the last draw that uses
// it. Several texture tests overwrite colours[0] with 0x00FFFFFF after this call.
V3DSurfaceAttribute Surface(std::uint32_t flags, std::uint32_t added, ImageBufferInfo* texture = nullptr) {
    V3DSurfaceAttribute surface{};
    surface.flags = flags;
    surface.colours[0] = 0;  // nothing of the background shows through
    surface.colours[1] = added;
    surface.texture = texture;
    // Far beyond the depths drawn here, the largest of which is 64, so no polygon comes near this
    // distance.
    surface.mipDistance = 1e30f;
    return surface;
}

// A texture whose texel (u, v) is 0x00RRGGBB with blue = 40 u, green = 40 v, red = 200.
ImageBuffer* GradientTexture(std::int32_t size) {
    // Steps of 40 keep neighbouring texels far apart, so a sample taken one texel off fails the
    // comparison. Texel (3, 1), for example, is 0x00C82878. Tests read the expected colour back
    // from the texture instead of computing it again.
    ImageBuffer* texture = ImageCreateBuffer(kImageFormatRGB, size, size, 32, 0);
    for (std::int32_t v = 0; v < size; ++v)
        for (std::int32_t u = 0; u < size; ++u)
            ImageSetPixel(texture, u, v, static_cast<std::uint32_t>(200 << 16 | (40 * v) << 8 | 40 * u));
    // The buffer passes to the caller, who must hand it to ImageRelease.
    return texture;
}

// Nothing is masked, so each argument must fit in 8 bits or it would spill into the next channel.
// The largest value passed here is 48 * 160 / 256 + 48 = 78.
std::uint32_t PackExpected(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return red << 16 | green << 8 | blue;
}

// Keeps a primitive and the arrays behind it alive together. The primitive points at the vertices
// and each vertex points into positions, so neither vector may grow once those pointers are taken.
struct Drawn {
    std::vector<float> positions;
    std::vector<V3DPrimitiveVertex> vertices;
    V3DRenderPrimitive primitive{};
};

// Builds, finishes, prepares and draws one polygon; the transparency goes in through entry 14.
// Answers entry 19's result.
std::int32_t DrawPolygon(RenderScene& scene, std::vector<float> xyz, const V3DSurfaceAttribute& surface,
                         std::uint32_t kind = 0, const std::vector<std::vector<std::uint32_t>>& pairs = {},
                         const std::vector<std::vector<float>>& uv = {}, std::int32_t transparency = 0) {
    VRenderContext* ctx = scene.ctx;
    Drawn drawn;
    drawn.positions = std::move(xyz);
    // Three floats make one vertex. When pairs or uv is given it must hold at least this many
    // entries, since the loop below indexes it unchecked.
    const std::size_t n = drawn.positions.size() / 3;
    drawn.vertices.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Taken after positions has its final size; a later reallocation would leave this pointer
        // dangling.
        drawn.vertices[i].position = &drawn.positions[3 * i];
        // Colour pairs win over texture coordinates: if both were passed, uv would be ignored. The
        // caller's kind has to name the same data, because it is not derived from these arguments.
        if (!pairs.empty()) {
            drawn.vertices[i].colours[0] = pairs[i][0];
            drawn.vertices[i].colours[1] = pairs[i][1];
        } else if (!uv.empty()) {
            drawn.vertices[i].uv[0] = uv[i][0];
            drawn.vertices[i].uv[1] = uv[i][1];
        }
    }
    drawn.primitive.kind = kind;
    drawn.primitive.surface = &surface;
    drawn.primitive.count = static_cast<std::uint32_t>(n);
    drawn.primitive.vertices = drawn.vertices.data();
    V3DPolygonEntry* entry = ctx->operations.buildPolygonList(ctx, scene.heap, &drawn.primitive);
    // The codes −100 and −101 tell a failed build from an entry lost in clipping, so a failing
    // ASSERT_EQ shows which step stopped.
    if (entry == nullptr) return -100;
    entry = ctx->operations.clipLightProject(ctx, scene.heap, entry);
    if (entry == nullptr) return -101;
    // On this scale 128 lets half of the background through and 256 all of it. The step changes
    // the projected entry, so it has to come before preparePrimitive takes the entry over.
    if (transparency != 0) ctx->operations.modulateColors(ctx, entry, nullptr, transparency);
    const std::int32_t result = ctx->operations.preparePrimitive(ctx, entry);
    // A refused entry is not drawn, and the caller learns of it through the result. The draw
    // call's own answer is dropped here; tests that care about it call the operations directly.
    if (result == 0) ctx->operations.drawPrepared(ctx);
    // The entry was made with this heap, so the heap is emptied only once the drawing is done.
    tzkStackHeapFree(scene.heap);
    return result;
}

// A triangle at depth z whose screen image is (24, 16), (40, 16), (32, 32) at every depth.
std::vector<float> Triangle(float z) {
    // The size grows with z and so cancels the projection. At z = 8, s is 1 and the left corner
    // lands at 32 − 1 × 64 / 8 = 24; at z = 16, s is 2 and 32 − 2 × 64 / 16 is 24 again. Tests can
    // therefore change the depth without moving the outline.
    const float s = z / 8;
    return {-s, -s, z, s, -s, z, 0, s, z};
}

// A screen-aligned square at the screen distance (64): one view unit per pixel, (24, 16) to (40, 32).
std::vector<float> Square() {
    // At z = 64 the factor 64 / z is 1, so −8 becomes column 32 − 8 = 24 and row 24 − 8 = 16.
    return {-8, -8, 64, 8, -8, 64, 8, 8, 64, -8, 8, 64};
}

TEST(SceneDrawing, AFlatTriangleFillsItsProjectedAreaAndWritesItsDepth) {
    RenderScene scene;
    const V3DSurfaceAttribute surface = Surface(0, kRed);
    ASSERT_EQ(DrawPolygon(scene, Triangle(8), surface), 0);
    EXPECT_EQ(scene.Pixel(32, 20), kRed);
    // By row 30 the left edge has moved in to 24 + 8 × 14 / 16 = 31, so column 24 is outside the
    // triangle though inside its bounding box.
    EXPECT_EQ(scene.Pixel(24, 30), kBackground);
    EXPECT_EQ(scene.Pixel(32, 33), kBackground);
    // Half of 16 × 16, give or take the edge pixels.
    EXPECT_NEAR(scene.Count(kRed), 128, 20);
    // All three vertices share z = 8, so the interpolated depth should be 8 anywhere inside; the
    // tolerance leaves room for float rounding.
    EXPECT_NEAR(scene.Depth(32, 20), 8.0f, 1e-4);
    // Element 0 is pixel (0, 0), far from the triangle, where the initial far value must survive.
    EXPECT_EQ(scene.DepthBits()[0], kFarDepthBits);
}

TEST(SceneDrawing, GouraudColoursRunFromEachVertex) {
    RenderScene scene;
    // Both surface colours are zero, so whatever colour appears must have come from the vertex
    // pairs.
    const V3DSurfaceAttribute surface = Surface(0, 0);
    ASSERT_EQ(
        DrawPolygon(scene, Triangle(8), surface, kPrimitiveColours, {{0, kRed}, {0, kGreen}, {0, kBlue}}), 0);
    // Here c counts bytes from the low end: 0 is blue, 1 green and 2 red.
    const auto channel = [&](std::int32_t x, std::int32_t y, int c) {
        return (scene.Pixel(x, y) >> (8 * c)) & 0xFF;
    };
    // The spans start on row 17: the top edge's own row is not covered.
    EXPECT_GT(channel(25, 17, 2), 200u);                      // near the red vertex
    EXPECT_GT(channel(39, 17, 1), 200u);                      // near the green one
    EXPECT_GT(channel(32, 31, 0), 200u);                      // near the blue one
    // Red and green weigh the same in this column. One row below the top edge blue takes about
    // 1/16, which leaves some 15/32 of 255, or roughly 120, for each of them.
    EXPECT_NEAR(channel(32, 17, 2), channel(32, 17, 1), 24);  // halfway along the top edge
}

TEST(SceneDrawing, TheNearerTriangleWinsWhicheverIsDrawnFirst) {
    std::uint64_t hashes[2];
    for (int order = 0; order < 2; ++order) {
        RenderScene scene;
        const V3DSurfaceAttribute nearSurface = Surface(0, kRed);
        const V3DSurfaceAttribute farSurface = Surface(0, kBlue);
        std::vector<float> wide = Triangle(16);
        // Scaling only x moves the top corners from columns 24 and 40 to 20 and 44. On row 17 the
        // wide triangle starts near column 20.75 and the near one at 24.5, so pixel (22, 17)
        // belongs to the wide one alone.
        for (std::size_t i = 0; i < wide.size(); i += 3) wide[i] *= 1.5f;  // a wider triangle behind
        if (order == 0) {
            DrawPolygon(scene, Triangle(8), nearSurface);
            DrawPolygon(scene, wide, farSurface);
        } else {
            DrawPolygon(scene, wide, farSurface);
            DrawPolygon(scene, Triangle(8), nearSurface);
        }
        // Both triangles cover this pixel, at depths 8 and 16, so red must win in either order.
        EXPECT_EQ(scene.Pixel(32, 20), kRed);
        EXPECT_EQ(scene.Pixel(22, 17), kBlue);
        hashes[order] = scene.Hash();
    }
    // The two sampled pixels could agree by luck; equal hashes extend the claim to the whole
    // target, edges included.
    EXPECT_EQ(hashes[0], hashes[1]);
}

TEST(SceneDrawing, DepthFlagsChooseReadOnlyOrNoDepthAtAll) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        bool drawnBehind;  // drawn where a nearer triangle already stands
        bool depthWritten;
    };
    // The three cases differ in two independent effects: whether the depth test hides the second
    // triangle, and whether that triangle stores its own depth.
    const Case cases[] = {
        {"tested and written", 0, false, true},
        {"read only", kSurfaceDepthReadOnly, false, false},
        {"no depth", kSurfaceNoDepth, true, false},
    };
    for (const Case& c : cases) {
        RenderScene scene;
        const V3DSurfaceAttribute blocker = Surface(0, kRed);
        // Nearer, over the part of the screen where x + y < 56.
        ASSERT_EQ(DrawPolygon(scene, {-4, -4, 4, 4, -4, 4, -4, 4, 4}, blocker), 0);
        // Taken after the blocker is drawn, so a later difference can only come from the second
        // triangle.
        const std::vector<std::uint32_t> before = scene.DepthBits();
        const V3DSurfaceAttribute surface = Surface(c.flags, kGreen);
        ASSERT_EQ(DrawPolygon(scene, Triangle(8), surface), 0);
        // Pixel (32, 30) has x + y = 62 and lies clear of the blocker, so the triangle shows there
        // in every case. Pixel (25, 17) has the sum 42 and lies behind the blocker at depth 4,
        // where only the case without depth may show green.
        EXPECT_EQ(scene.Pixel(32, 30), kGreen) << c.name;
        EXPECT_EQ(scene.Pixel(25, 17) == kGreen, c.drawnBehind) << c.name;
        EXPECT_EQ(scene.DepthBits() != before, c.depthWritten) << c.name;
    }
}

TEST(SceneDrawing, AConstantTransparencyBlendsWithWhatLiesBehind) {
    RenderScene scene;
    const V3DSurfaceAttribute surface = Surface(0, 0x00C8C8C8);
    ASSERT_EQ(DrawPolygon(scene, Triangle(8), surface, 0, {}, {}, 128), 0);
    // Half of the background (0x10, 0x20, 0x30) plus half of 200 per channel.
    EXPECT_EQ(scene.Pixel(32, 20), (108u << 16) | (116u << 8) | 124u);
    // Invisible: nothing drawn.
    RenderScene hidden;
    // Full transparency is not an error: preparing still answers 0, and the pixel count is what
    // proves that nothing was drawn.
    ASSERT_EQ(DrawPolygon(hidden, Triangle(8), surface, 0, {}, {}, 256), 0);
    EXPECT_EQ(hidden.Count(kBackground), 64 * 48);
}

TEST(SceneDrawing, AnInvisibleBlendChangesNeitherColourNorDepth) {
    RenderScene scene;
    // With flags 0 a visible surface is tested and written to the Z buffer, so the unchanged depth
    // checked below is due to the blend and not to a depth flag.
    V3DSurfaceAttribute surface = Surface(0, 0);
    surface.colours[0] = 0x00FFFFFF;  // all of the background shows, nothing is added
    const std::vector<std::uint32_t> before = scene.DepthBits();
    ASSERT_EQ(DrawPolygon(scene, Triangle(8), surface), 0);
    EXPECT_EQ(scene.Count(kBackground), 64 * 48);
    EXPECT_EQ(scene.DepthBits(), before);
}

TEST(SceneDrawing, TwoAdjacentBlendedSquaresBlendTheirSharedColumnOnce) {
    RenderScene scene;
    const V3DSurfaceAttribute surface = Surface(0, 0x00C8C8C8);
    // The squares span columns 24 to 32 and 32 to 40 and meet on column 32 at the same depth.
    // Blended twice, its red would be 108 / 2 + 100 = 154 instead of 108.
    DrawPolygon(scene, {-8, -8, 64, 0, -8, 64, 0, 8, 64, -8, 8, 64}, surface, 0, {}, {}, 128);
    DrawPolygon(scene, {0, -8, 64, 8, -8, 64, 8, 8, 64, 0, 8, 64}, surface, 0, {}, {}, 128);
    const std::uint32_t once = (108u << 16) | (116u << 8) | 124u;
    EXPECT_EQ(scene.Pixel(31, 24), once);
    EXPECT_EQ(scene.Pixel(32, 24), once);
    EXPECT_EQ(scene.Pixel(33, 24), once);
    // Looks for a double blend or a stray edge colour anywhere, not just in the three columns
    // around the seam.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_TRUE(scene.Pixel(x, y) == once || scene.Pixel(x, y) == kBackground) << x;
}

TEST(SceneDrawing, EdgeSmoothingSoftensEdgesInsideTheClipOnly) {
    RenderScene scene;
    const ImageRect clip{0, 0, 31, 47};
    // The scene bound its target without a clip; binding again adds one that ends at column 31 and
    // so cuts the triangle near its middle.
    scene.ctx->operations.setTarget(scene.ctx, scene.target, &clip, scene.depth, nullptr);
    scene.ctx->operations.setRenderFunctionFlags(scene.ctx, kRenderEdgeSmoothing);
    const V3DSurfaceAttribute surface = Surface(0, kRed);
    ASSERT_EQ(DrawPolygon(scene, Triangle(8), surface), 0);
    std::int32_t softened = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const std::uint32_t p = scene.Pixel(x, y);
            if (x > 31) {
                ASSERT_EQ(p, kBackground) << x << "," << y;
            }
            // A pixel that is neither pure red nor background is a mix of the two, which is what
            // smoothing leaves along an edge.
            softened += p != kRed && p != kBackground;
        }
    // The left edge runs down about 16 rows inside the clip, so a handful of mixed pixels is a low
    // bar that does not fix the exact pattern.
    EXPECT_GT(softened, 4);
}

TEST(SceneDrawing, TexelAlphaIsBlendedOrTestedAsTheSurfaceSays) {
    ImageBuffer* texture = ImageCreateBuffer(kImageFormatRGB | kImageFormatAlpha, 2, 1, 32, 0);
    ImageSetPixel(texture, 0, 0, 0x00000000);  // transparent
    ImageSetPixel(texture, 1, 0, 0x60303030);  // alpha 0x60, premultiplied
    // Two texels over sixteen pixels give eight columns to each.
    const std::vector<std::vector<float>> uv = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
    struct Case {
        ProcessorPath path;
        bool tested;
        // The expected colour where the second texel is seen. For red, with alpha 96 and T = 159,
        // the plain form gives 16 × 160 / 256 + 48 = 58 and the SSE form 16 × 159 / 256 + 48 = 57,
        // the division rounding down. When tested, 96 is below 128, so the background stays.
        std::uint32_t right;
    };
    // Blended, the background is kept by T = 255 − 0x60 (the plain form by T + 1) and the texel
    // added; tested, alpha below 128 is not drawn.
    const Case cases[] = {
        {ProcessorPath::kPlain, false,
         PackExpected(16 * 160 / 256 + 48, 32 * 160 / 256 + 48, 48 * 160 / 256 + 48)},
        {ProcessorPath::kSSE, false,
         PackExpected(16 * 159 / 256 + 48, 32 * 159 / 256 + 48, 48 * 159 / 256 + 48)},
        {ProcessorPath::kPlain, true, kBackground},
        {ProcessorPath::kSSE, true, kBackground},
    };
    for (const Case& c : cases) {
        // Made anew for each case, because the processor path holds for the life of the scene and
        // each blend needs a fresh background.
        RenderScene scene(64, 48, true, c.path);
        V3DSurfaceAttribute surface =
            Surface(kSurfaceTextured | (c.tested ? kSurfaceAlphaTest : 0), 0, texture);
        surface.colours[0] = 0x00FFFFFF;
        ASSERT_EQ(DrawPolygon(scene, Square(), surface, kPrimitiveTexture, {}, uv), 0);
        // Column 26 sees u = 0.25, the texel with alpha 0, which leaves the background in both
        // modes; column 36 sees u = 1.5, in the second texel.
        EXPECT_EQ(scene.Pixel(26, 24), kBackground);
        EXPECT_EQ(scene.Pixel(36, 24), c.right) << c.tested;
    }
    ImageRelease(texture);
}

TEST(SceneDrawing, AtEqualDepthThePlainFormOverwritesAndTheSSEFormDoesNot) {
    for (const ProcessorPath path : {ProcessorPath::kPlain, ProcessorPath::kSSE}) {
        RenderScene scene(64, 48, true, path);
        // The temporary surface lives until the call returns, which is long enough because
        // DrawPolygon finishes drawing before then.
        DrawPolygon(scene, Triangle(8), Surface(0, kRed));
        DrawPolygon(scene, Triangle(8), Surface(0, kBlue));
        // The second triangle has exactly the depth already stored. The plain form lets an equal
        // depth pass, so blue replaces red; the SSE form wants a nearer one, so red stays.
        EXPECT_EQ(scene.Pixel(32, 20), path == ProcessorPath::kPlain ? kBlue : kRed);
    }
}

TEST(SceneDrawing, WithoutAZBufferAnAlphaTestedTextureDrawsEveryPixelOverWhatIsThere) {
    ImageBuffer* texture = ImageCreateBuffer(kImageFormatRGB | kImageFormatAlpha, 1, 1, 32, 0);
    ImageSetPixel(texture, 0, 0, 0xFF00FF00);
    // Without a depth buffer the scene's depth pointer is null, so Depth() and DepthBits() must
    // not be called in this test.
    RenderScene scene(64, 48, false);
    V3DSurfaceAttribute surface = Surface(kSurfaceTextured | kSurfaceAlphaTest, 0, texture);
    const std::vector<std::vector<float>> uv = {{0, 0}, {1, 0}, {1, 1}};
    DrawPolygon(scene, Triangle(8), Surface(0, kRed));
    // At depth 30 this triangle has the same outline as the red one at depth 8. A Z buffer would
    // reject it, so green at the sampled pixel shows that no depth is compared.
    ASSERT_EQ(DrawPolygon(scene, Triangle(30), surface, kPrimitiveTexture, {}, uv), 0);
    EXPECT_EQ(scene.Pixel(32, 20), kGreen);
    ImageRelease(texture);
}

TEST(SceneDrawing, CoordinatesOutsideTheTextureClampOrRepeat) {
    ImageBuffer* texture = GradientTexture(4);
    // Eight units of u over sixteen pixels give two pixels per texel and run to twice the
    // texture's width.
    const std::vector<std::vector<float>> uv = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
    for (const bool repeating : {false, true}) {
        RenderScene scene;
        V3DSurfaceAttribute surface = Surface(kSurfaceTextured | (repeating ? kSurfaceWrap : 0), 0, texture);
        surface.colours[0] = 0x00FFFFFF;
        ASSERT_EQ(DrawPolygon(scene, Square(), surface, kPrimitiveTexture, {}, uv), 0);
        // Column 34 sees u = 5: the edge texel 3 when clamped, texel 1 when repeating.
        EXPECT_EQ(scene.Pixel(34, 17), ImageGetPixel(texture, repeating ? 1 : 3, 0) & 0xFFFFFF) << repeating;
    }
    ImageRelease(texture);
}

TEST(SceneDrawing, ATexturedSquareShowsEachTexelOverFourByFourPixels) {
    RenderScene scene;
    ImageBuffer* texture = GradientTexture(4);
    const V3DSurfaceAttribute surface = Surface(kSurfaceTextured, 0, texture);
    V3DSurfaceAttribute white = surface;
    white.colours[0] = 0x00FFFFFF;
    // The points sampled below, 24 + 4u and 17 + 4v, see exactly u and v + 0.25, well away from
    // where rounding would move to the next texel.
    const std::vector<std::vector<float>> uv = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
    ASSERT_EQ(DrawPolygon(scene, Square(), white, kPrimitiveTexture, {}, uv), 0);
    // The spans cover columns 24..40 and rows 17..32; column x and row y see u = (x − 24) / 4 and
    // v = (y − 16) / 4, rounded to the nearest texel.
    for (int v = 0; v < 4; ++v)
        for (int u = 0; u < 4; ++u)
            EXPECT_EQ(scene.Pixel(24 + 4 * u, 17 + 4 * v), ImageGetPixel(texture, u, v) & 0xFFFFFF)
                << u << "," << v;
    EXPECT_EQ(scene.Pixel(23, 20), kBackground);
    // Row 16 is the top edge's own row and is not covered, though column 30 is well inside the
    // square.
    EXPECT_EQ(scene.Pixel(30, 16), kBackground);
    ImageRelease(texture);
}

TEST(SceneDrawing, BilinearFilteringBlendsNeighbouringTexelsWhenTheRenderFlagsAllowIt) {
    ImageBuffer* texture = ImageCreateBuffer(kImageFormatRGB, 2, 2, 32, 0);
    // Both rows are alike, so blending between rows changes nothing and the result depends on u
    // alone.
    ImageSetPixel(texture, 0, 0, 0x00000000);
    ImageSetPixel(texture, 1, 0, 0x00C8C8C8);
    ImageSetPixel(texture, 0, 1, 0x00000000);
    ImageSetPixel(texture, 1, 1, 0x00C8C8C8);
    V3DSurfaceAttribute surface = Surface(kSurfaceTextured | kSurfaceBilinear, 0, texture);
    surface.colours[0] = 0x00FFFFFF;
    const std::vector<std::vector<float>> uv = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    for (const bool allowed : {false, true}) {
        RenderScene scene;
        // The surface asks for filtering in both passes, so this context flag alone decides
        // whether it happens.
        scene.ctx->operations.setRenderFunctionFlags(scene.ctx, allowed ? kRenderBilinear : 0);
        ASSERT_EQ(DrawPolygon(scene, Square(), surface, kPrimitiveTexture, {}, uv), 0);
        // Eight pixels per texel: column 28 lies halfway between the two texel columns.
        const std::uint32_t halfway = scene.Pixel(28, 20);
        // Column 28 sees u = 0.5. Filtered, that is half of 0 and half of 200, or 100 = 0x64 per
        // channel; unfiltered, the black texel is taken whole.
        EXPECT_EQ(halfway, allowed ? 0x00646464u : 0u) << allowed;
        EXPECT_EQ(scene.Pixel(24, 20), 0u);
        // Past the last texel column a clamped texture repeats its edge texel.
        EXPECT_EQ(scene.Pixel(38, 20), 0x00C8C8C8u);
    }
    ImageRelease(texture);
}

TEST(SceneDrawing, AnImagePrimitiveWithoutTextureIsRefusedAndLeavesEntry21NotPrepared) {
    RenderScene scene;
    const V3DSurfaceAttribute surface = Surface(0, kRed);
    const float position[3] = {0, 0, 10};
    const float scale[2] = {1, 1};
    V3DRenderPrimitive primitive{};
    primitive.kind = kPrimitiveImage;
    primitive.surface = &surface;
    primitive.image.position = position;
    primitive.image.scale = scale;
    V3DPolygonEntry* entry = scene.ctx->operations.buildPolygonList(scene.ctx, scene.heap, &primitive);
    ASSERT_NE(entry, nullptr);
    entry = scene.ctx->operations.clipLightProject(scene.ctx, scene.heap, entry);
    ASSERT_NE(entry, nullptr);
    // An x of 0 projects to the centre column at any depth. This also shows that the entry got
    // through projection, so the refusal that follows belongs to the prepare step.
    EXPECT_EQ(entry->screenPosition[0], 32);
    EXPECT_EQ(scene.ctx->operations.preparePrimitive(scene.ctx, entry), kPrimitiveNoTexture);
    // The refusal leaves nothing for the draw call to use, and it reports that with a code of its
    // own.
    EXPECT_EQ(scene.ctx->operations.drawPrepared(scene.ctx), kRenderNotPrepared);
}

TEST(SceneDrawing, AnImagePrimitiveIsDrawnAtItsProjectionScaledByItsDepth) {
    RenderScene scene;
    ImageBuffer* texture = GradientTexture(4);
    // An image needs no kSurfaceTextured flag, unlike a plane, and its texels are expected
    // unchanged although both surface colours are zero.
    const V3DSurfaceAttribute surface = Surface(0, 0, texture);
    const float position[3] = {0, 0, 32};  // half the screen distance: twice the size
    const float scale[2] = {1, 1};
    V3DRenderPrimitive primitive{};
    primitive.kind = kPrimitiveImage;
    primitive.surface = &surface;
    primitive.image.position = position;
    primitive.image.scale = scale;
    // The hot spot is counted in texels and grows with the projected scale: 2 × 2 = 4 pixels,
    // which puts the image's first column at 32 − 4 = 28 and its first row at 24 − 4 = 20.
    primitive.image.hotSpot[0] = 2;
    primitive.image.hotSpot[1] = 2;
    V3DPolygonEntry* entry = scene.ctx->operations.buildPolygonList(scene.ctx, scene.heap, &primitive);
    entry = scene.ctx->operations.clipLightProject(scene.ctx, scene.heap, entry);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->projectedScale[0], 2);
    ASSERT_EQ(scene.ctx->operations.preparePrimitive(scene.ctx, entry), 0);
    EXPECT_EQ(scene.ctx->operations.drawPrepared(scene.ctx), 0);
    // The hot spot (2, 2) lands on the projection centre (32, 24): the image covers 28..35 across
    // and down, two pixels per texel, as the 2D transfer samples it.
    EXPECT_EQ(scene.Pixel(28, 21), ImageGetPixel(texture, 0, 0) & 0xFFFFFF);
    // Pixel (31, 23) is 3 pixels from each of those edges, and 3 / 2 rounds down to texel 1.
    EXPECT_EQ(scene.Pixel(31, 23), ImageGetPixel(texture, 1, 1) & 0xFFFFFF);
    EXPECT_EQ(scene.Pixel(35, 27), ImageGetPixel(texture, 3, 3) & 0xFFFFFF);
    EXPECT_EQ(scene.Pixel(27, 22), kBackground);
    EXPECT_EQ(scene.Pixel(36, 22), kBackground);
    ImageRelease(texture);
}

// A level floor four units below the eye, spanned by the x and z axes, with y growing downwards.
// The primitive points into this object's own arrays, so a copy would still refer to the original;
// build it in place and keep it and its surface alive until the drawing is done.
struct PlaneScene {
    float point[3] = {0, 4, 0};
    float first[3] = {1, 0, 0};
    float second[3] = {0, 0, 1};
    V3DRenderPrimitive primitive{};
    PlaneScene(const V3DSurfaceAttribute* surface, float fogScale) {
        primitive.kind = kPrimitivePlane;
        primitive.surface = surface;
        primitive.plane.point = point;
        primitive.plane.firstAxis = first;
        primitive.plane.secondAxis = second;
        primitive.plane.fogScale = fogScale;
        primitive.plane.fogColour = kGreen;
    }
    // Answers the prepare step's result, or −1 when building or clipping leaves no entry. The
    // scene's heap is not emptied here.
    std::int32_t Draw(RenderScene& scene) {
        V3DPolygonEntry* entry = scene.ctx->operations.buildPolygonList(scene.ctx, scene.heap, &primitive);
        entry =
            entry != nullptr ? scene.ctx->operations.clipLightProject(scene.ctx, scene.heap, entry) : nullptr;
        if (entry == nullptr) return -1;
        const std::int32_t result = scene.ctx->operations.preparePrimitive(scene.ctx, entry);
        scene.ctx->operations.drawPrepared(scene.ctx);
        return result;
    }
};

TEST(SceneDrawing, AFloorPlaneFillsBelowTheHorizonAndFadesIntoItsFog) {
    ImageBuffer* texture = GradientTexture(4);
    V3DSurfaceAttribute surface = Surface(kSurfaceTextured, 0, texture);
    surface.colours[0] = 0x00FFFFFF;
    RenderScene scene;
    // Fog is complete where depth × fogScale reaches 1, here at depth 20. Row 30 sees 64 × 4 / 6 =
    // 42.7, which gives 2.1 and pure fog colour; row 47 sees 11.1, which gives 0.56 and lets some
    // texture through.
    PlaneScene plane(&surface, 1.0f / 20);
    ASSERT_EQ(plane.Draw(scene), 0);
    EXPECT_EQ(scene.Pixel(32, 10), kBackground);        // above the horizon (row 24)
    EXPECT_EQ(scene.Pixel(32, 30), kGreen);             // at depth 42.7, past the fog's 20
    const std::uint32_t nearest = scene.Pixel(32, 47);  // at depth 11.1: partly fogged texture
    EXPECT_NE(nearest, kGreen);
    EXPECT_NE(nearest, kBackground);
    // Row 47 sees the plane at z = 64 × 4 / 23.
    EXPECT_NEAR(scene.Depth(32, 47), 64.0f * 4 / 23, 1e-3);

    // Without the textured flag a plane draws nothing.
    RenderScene untextured;
    const V3DSurfaceAttribute plain = Surface(0, kRed, texture);
    PlaneScene bare(&plain, 0);
    // Preparing succeeds even so; the pixel count below is the real check.
    ASSERT_EQ(bare.Draw(untextured), 0);
    EXPECT_EQ(untextured.Count(kBackground), 64 * 48);
    ImageRelease(texture);
}

TEST(SceneDrawing, ADegenerateTextureFrameDrawsNothing) {
    RenderScene scene;
    ImageBuffer* texture = GradientTexture(4);
    V3DSurfaceAttribute surface = Surface(kSurfaceTextured, 0, texture);
    std::vector<float> positions = Square();
    std::vector<V3DPrimitiveVertex> vertices(4);
    for (int i = 0; i < 4; ++i) vertices[i].position = &positions[3 * i];
    V3DRenderPrimitive primitive{};
    primitive.kind = kPrimitiveTexture;
    primitive.surface = &surface;
    primitive.count = 4;
    primitive.vertices = vertices.data();
    // The steps are called one by one because the test has to change the entry's texture axes
    // between projecting and preparing, which DrawPolygon leaves no room for.
    V3DPolygonEntry* entry = scene.ctx->operations.buildPolygonList(scene.ctx, scene.heap, &primitive);
    entry = scene.ctx->operations.clipLightProject(scene.ctx, scene.heap, entry);
    ASSERT_NE(entry, nullptr);
    // A frame whose O · (U × V) passes 2^97.
    for (float* axis : {entry->uAxis, entry->vAxis}) Vector3Scale(axis, 1e20f);
    // Scaling both axes by 1e20 multiplies their product by 1e40, past the range of a float. The
    // polygon must still be accepted and then leave the target untouched.
    EXPECT_EQ(scene.ctx->operations.preparePrimitive(scene.ctx, entry), 0);
    EXPECT_EQ(scene.ctx->operations.drawPrepared(scene.ctx), 0);
    EXPECT_EQ(scene.Count(kBackground), 64 * 48);
    ImageRelease(texture);
}

TEST(SceneDrawing, AFreePolygonWithCoordinatesButNoTextureIsDrawnInItsColour) {
    RenderScene scene;
    // Four floats per vertex, with screen x and y first; the coordinates below take two per
    // vertex.
    const float vertices[] = {10, 10, 0, 0, 30, 10, 0, 0, 20, 30, 0, 0};
    const float uv[] = {0, 0, 1, 0, 1, 1};
    VPolygonParam param{};
    param.flags = kFreePolygonFlat;
    param.colours[1] = kGreen;
    param.count = 3;
    param.vertices = vertices;
    param.textureCoordinates = uv;
    // A free polygon is already in screen coordinates, so it goes straight to preparing, with
    // neither an entry nor the scene's heap.
    ASSERT_EQ(scene.ctx->operations.preparePolygon(scene.ctx, &param), 0);
    EXPECT_EQ(scene.ctx->operations.drawPrepared(scene.ctx), 0);
    EXPECT_EQ(scene.Pixel(20, 15), kGreen);
    EXPECT_EQ(scene.Pixel(5, 5), kBackground);
    // Without the depth flag the Z buffer is left alone.
    EXPECT_EQ(scene.DepthBits(), std::vector<std::uint32_t>(64 * 48, kFarDepthBits));
}

TEST(SceneDrawing, AFreePolygonInImageModeMapsTheTextureCornersOneToOne) {
    RenderScene scene;
    ImageBuffer* texture = GradientTexture(8);
    // No vertices or count are set: in image mode the corners follow from the position and the
    // texture's size.
    VPolygonParam param{};
    param.flags = kFreePolygonImage | kFreePolygonFlat;
    param.colours[0] = 0x00FFFFFF;
    param.texture = texture;
    param.position[0] = 5;
    param.position[1] = 6;
    ASSERT_EQ(scene.ctx->operations.preparePolygon(scene.ctx, &param), 0);
    scene.ctx->operations.drawPrepared(scene.ctx);
    // Row 6 lies on the top edge and is not covered; column 5 is.
    for (const auto& [u, v] : {std::pair{0, 1}, std::pair{3, 2}, std::pair{6, 6}})
        EXPECT_EQ(scene.Pixel(5 + u, 6 + v), ImageGetPixel(texture, u, v) & 0xFFFFFF) << u << "," << v;
    EXPECT_EQ(scene.Pixel(4, 7), kBackground);
    EXPECT_EQ(scene.Pixel(7, 6), kBackground);
    ImageRelease(texture);
}

TEST(SceneDrawing, AMeshDrawsFaceByFaceAsItsPolygonsWould) {
    // Mesh positions take four floats per vertex, not the three DrawPolygon expects.
    const std::vector<float> positions = {-8, -8, 64, 0, 8, -8, 64, 0, 8, 8, 64, 0, -8, 8, 64, 0};
    // The first word is the list's size in bytes, 40 for ten words of four bytes. Then come the
    // number of faces and, for each face, its vertex count and indices: (0, 1, 2) and (0, 2, 3).
    // An added face must change both leading words.
    const std::uint32_t faces[] = {4 * 10, 2, 3, 0, 1, 2, 3, 0, 2, 3};
    const std::uint32_t pairs[] = {0, kRed, 0, kGreen, 0, kBlue, 0, kRed};
    V3DSurfaceAttribute surface = Surface(0, 0);
    RenderScene meshScene;
    V3DRenderPrimitive mesh{};
    mesh.kind = kPrimitiveMesh | kPrimitiveColours;
    mesh.surface = &surface;
    // Counts the shared vertices, not the faces, whose number stands in the face list.
    mesh.count = 4;
    mesh.mesh.positions = positions.data();
    mesh.mesh.pairs = pairs;
    mesh.mesh.faces = faces;
    V3DPolygonEntry* entry = meshScene.ctx->operations.buildPolygonList(meshScene.ctx, meshScene.heap, &mesh);
    entry = meshScene.ctx->operations.clipLightProject(meshScene.ctx, meshScene.heap, entry);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(meshScene.ctx->operations.preparePrimitive(meshScene.ctx, entry), 0);
    meshScene.ctx->operations.drawPrepared(meshScene.ctx);

    RenderScene polygonScene;
    // The same two faces in the same order as in the mesh, so that their shared diagonal is
    // settled the same way in both scenes.
    for (const auto& face : {std::vector<int>{0, 1, 2}, std::vector<int>{0, 2, 3}}) {
        std::vector<float> xyz;
        std::vector<std::vector<std::uint32_t>> facePairs;
        for (int i : face) {
            // Copies the first three of a vertex's four floats and skips the fourth.
            xyz.insert(xyz.end(), positions.begin() + 4 * i, positions.begin() + 4 * i + 3);
            facePairs.push_back({pairs[2 * i], pairs[2 * i + 1]});
        }
        DrawPolygon(polygonScene, xyz, surface, kPrimitiveColours, facePairs);
    }
    EXPECT_EQ(meshScene.Hash(), polygonScene.Hash());
    // Two empty scenes would also hash alike, so this asks for more than 200 drawn pixels out of
    // the square's roughly 256.
    EXPECT_LT(meshScene.Count(kBackground), 64 * 48 - 200);
}

// A composed scene of every kind of drawing, kept by hash so that any change of the pixels shows.
class ComposedScene : public ::testing::TestWithParam<ProcessorPath> {};

TEST_P(ComposedScene, KeepsItsHashInEachForm) {
    RenderScene scene(96, 64, true, GetParam());
    VRenderContext* ctx = scene.ctx;
    // Set before the first draw so that the edges and the bilinear texture of the scene are drawn
    // with both options on.
    ctx->operations.setRenderFunctionFlags(ctx, kRenderEdgeSmoothing | kRenderBilinear);
    const VLightRecord lights[] = {{kLightAmbient, {60, 60, 60, 0}, 1, 0, {0, 0, 0}, 0},
                                   {kLightDirectional, {255, 240, 200, 0}, 1, 0, {0.3f, 0.4f, 1}, 0}};
    ctx->operations.setLightEntries(ctx, 0, 2, lights);
    ImageBuffer* texture = GradientTexture(4);
    V3DSurfaceAttribute lit = Surface(0x01, 0x00202020);
    lit.colours[0] = 0x00C0A080;
    lit.diffuseFactor = 256;
    lit.ambientLevel = 40;
    V3DSurfaceAttribute textured = Surface(kSurfaceTextured | kSurfaceWrap | kSurfaceBilinear, 0, texture);
    textured.colours[0] = 0x00E0E0E0;
    const V3DSurfaceAttribute glass = Surface(0, 0x00503010);
    // The order of the four draws is part of the expected hash: the third polygon blends with what
    // the first two left in the target.
    DrawPolygon(scene, {-20, -10, 40, 10, -12, 30, 0, 15, 35}, lit);
    DrawPolygon(scene, {-8, -8, 50, 14, -6, 60, 12, 12, 55, -10, 10, 45}, textured, kPrimitiveTexture, {},
                {{0, 0}, {6, 0}, {6, 6}, {0, 6}});
    // At 96 out of 256, about three eighths of what lies behind shows through.
    DrawPolygon(scene, {-30, 0, 20, 0, -20, 25, 20, 10, 30}, glass, 0, {}, {}, 96);
    DrawPolygon(scene, {5, 5, 10, 15, 2, 12, 10, 15, 11}, Surface(0, 0), kPrimitiveColours,
                {{0, kRed}, {0x00404040, kGreen}, {0, kBlue}});
    // Guards against an almost empty picture: more than 1500 of the 6144 pixels must be drawn,
    // whatever the hash says.
    EXPECT_LT(scene.Count(kBackground), 96 * 64 - 1500);
    // The forms have separate values because their pixels differ, for instance in blend rounding
    // and at equal depths. A hash does not tell which pixel moved, so an intended change of the
    // output calls for looking at the picture before replacing the number.
    EXPECT_EQ(scene.Hash(),
              GetParam() == ProcessorPath::kPlain ? 14459827617796494649u : 1108612724707162385u);
    ImageRelease(texture);
}

INSTANTIATE_TEST_SUITE_P(Forms, ComposedScene, ::testing::Values(ProcessorPath::kPlain, ProcessorPath::kSSE),
                         [](const ::testing::TestParamInfo<ProcessorPath>& form) {
                             // The answer becomes the last part of the test's name, so it must be
                             // unique for each form and made of characters that GoogleTest accepts
                             // there.
                             return form.param == ProcessorPath::kPlain ? "Plain" : "SSE";
                         });

}  // namespace
