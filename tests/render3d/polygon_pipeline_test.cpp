#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "render3d/pipeline/depth_order.h"
#include "tests/render3d/render_scene.h"

namespace {

// A polygon primitive over positions given as (x, y, z) triples.
struct Polygon {
    explicit Polygon(std::vector<float> xyz, const V3DSurfaceAttribute* surface, std::uint32_t kind = 0)
        : positions(std::move(xyz)) {
        const std::size_t n = positions.size() / 3;
        vertices.resize(n);
        for (std::size_t i = 0; i < n; ++i) vertices[i].position = &positions[3 * i];
        primitive.kind = kind;
        primitive.surface = surface;
        primitive.count = static_cast<std::uint32_t>(n);
        primitive.vertices = vertices.data();
    }
    std::vector<float> positions;
    std::vector<V3DPrimitiveVertex> vertices;
    V3DRenderPrimitive primitive{};
};

V3DSurfaceAttribute Surface(std::uint32_t flags = 0, std::uint32_t first = 0,
                            std::uint32_t second = 0x00FFFFFF) {
    V3DSurfaceAttribute surface{};
    surface.flags = flags;
    surface.colours[0] = first;
    surface.colours[1] = second;
    surface.mipDistance = 1e30f;
    return surface;
}

// Each case runs in both forms, whose results agree on it.
class PolygonPipeline : public ::testing::TestWithParam<ProcessorPath> {
protected:
    V3DPolygonEntry* Build(const V3DRenderPrimitive& primitive) {
        return scene_.ctx->operations.buildPolygonList(scene_.ctx, scene_.heap, &primitive);
    }
    V3DPolygonEntry* Finish(V3DPolygonEntry* entry) {
        return entry != nullptr ? scene_.ctx->operations.clipLightProject(scene_.ctx, scene_.heap, entry)
                                : nullptr;
    }
    RenderScene scene_{64, 48, true, GetParam()};
    V3DSurfaceAttribute surface_ = Surface();
};

TEST_P(PolygonPipeline, CollinearAndEdgeOnTrianglesAreRejectedAndATiltedOneIsKept) {
    EXPECT_EQ(Build(Polygon({0, 0, 10, 1, 1, 10, 2, 2, 10}, &surface_).primitive), nullptr);
    // A large triangle in the plane x = 0, which passes through the eye.
    EXPECT_EQ(Build(Polygon({0, -50, 10, 0, 50, 10, 0, 0, 200}, &surface_).primitive), nullptr);
    // Tilted so that |d| / |centroid| is just above the limit (0.0234375).
    EXPECT_NE(Build(Polygon({2.5f, -50, 10, 2.5f, 50, 10, 0, 0, 200}, &surface_).primitive), nullptr);
}

TEST_P(PolygonPipeline, APolygonEntryCarriesItsPlaneCentroidAndTheSurfacesColours) {
    const V3DSurfaceAttribute surface = Surface(0, 0, 0x00336699);
    V3DPolygonEntry* entry = Build(Polygon({-1, -1, 10, 1, -1, 10, 0, 1, 10}, &surface).primitive);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ((std::vector<float>(entry->normal, entry->normal + 3)), (std::vector<float>{0, 0, 1}));
    EXPECT_FLOAT_EQ(entry->d, -10);
    EXPECT_FLOAT_EQ(entry->centroid[1], -1.0f / 3);
    EXPECT_EQ(entry->colours[1], 0x00336699u);
    EXPECT_EQ(entry->normals[2], 1);  // the face normal, without vertex normals
}

TEST_P(PolygonPipeline, IdenticalTextureCoordinatesStillGiveAUsableFrame) {
    ImageBuffer* texture = ImageCreateBuffer(kImageFormatRGB, 4, 4, 32, 0);
    V3DSurfaceAttribute surface = Surface(kSurfaceTextured);
    surface.texture = texture;
    Polygon polygon({0, 0, 10, 2, 0, 10, 0, 3, 12}, &surface, kPrimitiveTexture);
    for (auto& v : polygon.vertices) v.uv[0] = v.uv[1] = 0.5f;
    V3DPolygonEntry* entry = Build(polygon.primitive);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ((std::vector<float>(entry->uAxis, entry->uAxis + 3)), (std::vector<float>{16, 0, 0}));
    EXPECT_EQ((std::vector<float>(entry->vAxis, entry->vAxis + 3)), (std::vector<float>{0, 24, 16}));
    // O + 0.5 U + 0.5 V is the first vertex.
    EXPECT_EQ((std::vector<float>(entry->origin, entry->origin + 3)), (std::vector<float>{-8, -12, 2}));
    EXPECT_EQ(entry->texture, texture);
    ImageRelease(texture);
}

TEST_P(PolygonPipeline, ForcedLightingNeverLightsASurfaceWhoseOwnLightingByteIsZero) {
    scene_.ctx->operations.setRenderFunctionFlags(scene_.ctx, 0x04);
    V3DPolygonEntry* entry = Build(Polygon({-1, -1, 10, 1, -1, 10, 0, 1, 10}, &surface_).primitive);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->surfaceFlags & 0xFF, 0u);
    const V3DSurfaceAttribute lit = Surface(0x01);
    entry = Build(Polygon({-1, -1, 10, 1, -1, 10, 0, 1, 10}, &lit).primitive);
    EXPECT_EQ(entry->surfaceFlags & 0xFF, 0x05u);
}

TEST_P(PolygonPipeline, AMeshOutsideTheDepthRangeGivesNullAndItsSpaceBack) {
    const std::vector<float> positions = {0, 0, 0.5f, 0, 1, 1, 0.5f, 0, 1, 0, 0.2f, 0};
    const std::uint32_t faces[] = {20, 1, 3, 0, 1, 2};
    V3DRenderPrimitive mesh{};
    mesh.kind = kPrimitiveMesh;
    mesh.surface = &surface_;
    mesh.count = 3;
    mesh.mesh.positions = positions.data();
    mesh.mesh.faces = faces;
    void* before = tzkStackHeapAllocate(scene_.heap, 16);
    tzkStackHeapLeave(scene_.heap, before);
    EXPECT_EQ(Build(mesh), nullptr);
    EXPECT_EQ(tzkStackHeapAllocate(scene_.heap, 16), before);
}

// Screen point of a view-space point with the default projection of a 64 × 48 target.
std::vector<float> Projected(float x, float y, float z) {
    return {32 + 64 * x / z, 24 + 64 * y / z};
}

TEST_P(PolygonPipeline, NearClippingTurnsATriangleWithOneVertexBehindIntoAQuadrilateral) {
    scene_.ctx->operations.setZClipRange(scene_.ctx, 2, 1000);
    // A triangle in the plane y = 1 whose first vertex lies behind z = 2; the edges into and out of
    // it cross z = 2 halfway.
    V3DPolygonEntry* entry = Finish(Build(Polygon({0, 1, 0, 4, 1, 4, -4, 1, 4}, &surface_).primitive));
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->vertexCount, 4u);
    const std::vector<std::vector<float>> expected = {{-2, 1, 2}, {2, 1, 2}, {4, 1, 4}, {-4, 1, 4}};
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ((std::vector<float>(entry->positions + 4 * i, entry->positions + 4 * i + 3)), expected[i])
            << i;
        const std::vector<float> point = Projected(expected[i][0], expected[i][1], expected[i][2]);
        EXPECT_FLOAT_EQ(entry->screenPoints[2 * i], point[0]);
        EXPECT_FLOAT_EQ(entry->screenPoints[2 * i + 1], point[1]);
    }
    // All three behind: nothing remains. One exactly on the plane counts as in front.
    EXPECT_EQ(Finish(Build(Polygon({0, 1, 1, 4, 1, 1.5f, -4, 1, 1}, &surface_).primitive)), nullptr);
    entry = Finish(Build(Polygon({0, 1, 2, 4, 1, 4, -4, 1, 4}, &surface_).primitive));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->vertexCount, 3u);
}

TEST_P(PolygonPipeline, NearClippingMixesTheColourPairsAtTheCrossing) {
    scene_.ctx->operations.setZClipRange(scene_.ctx, 2, 1000);
    Polygon polygon({0, 1, 0, 4, 1, 4, -4, 1, 4}, &surface_, kPrimitiveColours);
    polygon.vertices[0].colours[0] = 0x00000000;
    polygon.vertices[0].colours[1] = 0x00000000;
    polygon.vertices[1].colours[0] = 0x00FF8040;
    polygon.vertices[1].colours[1] = 0x00FFFFFF;
    polygon.vertices[2].colours[0] = 0x00FF8040;
    polygon.vertices[2].colours[1] = 0x00FFFFFF;
    V3DPolygonEntry* entry = Finish(Build(polygon.primitive));
    ASSERT_NE(entry, nullptr);
    // t = 0.5 on both crossing edges: each byte c_a + ((128 × (c_b − c_a)) >> 8).
    EXPECT_EQ(entry->colours[0], 0x007F4020u);
    EXPECT_EQ(entry->colours[1], 0x007F7F7Fu);
}

TEST(PolygonLighting, FollowsTheIntegerModelOfEachForm) {
    struct Case {
        const char* name;
        std::vector<VLightRecord> lights;
        V3DSurfaceAttribute surface;
        std::uint32_t first, second;
        std::uint32_t litFirst, litSecond;
    };
    V3DSurfaceAttribute ambientOnly = Surface(0x01);
    V3DSurfaceAttribute diffuse = Surface(0x01);
    diffuse.diffuseFactor = 256;
    V3DSurfaceAttribute shiny = diffuse;
    shiny.specularFactor = 256;
    V3DSurfaceAttribute faded = Surface(0x01);
    faded.transparency = 128;
    const Case cases[] = {
        // 400 of ambient light: d = 255 × 400 >> 8 = 398, held at 255, the 143 above added to the second.
        {"ambient",
         {{kLightAmbient, {200, 200, 200, 0}, 1, 0, {0, 0, 0}, 0},
          {kLightAmbient, {200, 200, 200, 0}, 1, 0, {0, 0, 0}, 0}},
         ambientOnly,
         0x00FFFFFF,
         0,
         0x00FFFFFF,
         0x008F8F8F},
        // A light straight along the view ray onto a face whose normal points at the eye: full weight.
        // Factor 128 per channel times the light's blue 255, green 128, red 0.
        {"directional",
         {{kLightDirectional, {255, 128, 0, 0}, 1, 0, {0, 0, 1}, 0}},
         diffuse,
         0x00808080,
         0x00000000,
         0x0000407F,
         0},
        // Seen head on, the reflected light runs straight back to the eye: the whole light colour is
        // added as the highlight.
        {"specular",
         {{kLightDirectional, {255, 128, 0, 0}, 1, 0, {0, 0, 1}, 0}},
         shiny,
         0x00808080,
         0x00000000,
         0x0000407F,
         0x000080FF},
        // A point light at the eye, as strong as it is far: full weight, like the directional light.
        {"point",
         {{kLightPoint, {255, 255, 255, 0}, 10, 0, {0, 0, 0}, 0}},
         diffuse,
         0x00808080,
         0,
         0x007F7F7F,
         0},
        // Completely fogged: no factor, the fog colour added.
        {"fog",
         {{kLightFog, {10, 20, 30, 0}, 4, 0, {0, 0, 0}, 0}},
         ambientOnly,
         0x00FFFFFF,
         0x00FFFFFF,
         0,
         0x001E140A},
        // An untextured transparency moves the factor toward 256 and scales the added colour.
        {"transparency",
         {{kLightAmbient, {0, 0, 0, 0}, 1, 0, {0, 0, 0}, 0}},
         faded,
         0,
         0x00FFFFFF,
         0x00808080,
         0x00000000},
    };
    // The plain form keeps the alpha bytes; the SSE form lights them by the surface's ambient level
    // (0 here) and adds all the diffuse light above 256 to the second colour (the ambient case's 144
    // instead of 255's overflow of 143).
    for (const ProcessorPath path : {ProcessorPath::kPlain, ProcessorPath::kSSE}) {
        RenderScene scene(64, 48, true, path);
        VRenderContext* ctx = scene.ctx;
        const bool sse = path == ProcessorPath::kSSE;
        for (const Case& c : cases) {
            ctx->operations.setLightEntries(ctx, 0, static_cast<std::uint32_t>(c.lights.size()),
                                            c.lights.data());
            const float normal[4] = {0, 0, -1, 0};
            const float position[4] = {0, 0, 10, 0};
            std::uint32_t colours[2] = {c.first | 0xAA000000u, c.second | 0x55000000u};
            ctx->operations.lightVertices(ctx, &c.surface, normal, position, colours, 1);
            const std::uint32_t second = sse && c.litSecond == 0x008F8F8F ? 0x00909090 : c.litSecond;
            EXPECT_EQ(colours[0], c.litFirst | (sse ? 0 : 0xAA000000u)) << c.name << sse;
            EXPECT_EQ(colours[1], second | (sse ? 0 : 0x55000000u)) << c.name << sse;
        }
    }
}

TEST_P(PolygonPipeline, ModulationCombinesTransparenciesAndScalesTheAddedColours) {
    V3DPolygonEntry* entry = Build(Polygon({-1, -1, 10, 1, -1, 10, 0, 1, 10}, &surface_).primitive);
    ASSERT_NE(entry, nullptr);
    entry->transparency = 128;
    const std::uint32_t pair[2] = {0x00FF7F00, 0x00000010};
    scene_.ctx->operations.modulateColors(scene_.ctx, entry, pair, 128);
    EXPECT_EQ(entry->transparency, 192);
    // Red kept whole (factor 255 + 1), green halved, blue dropped and then 0x10 added to it.
    EXPECT_EQ(entry->colours[1], 0x00FF7F10u);
    scene_.ctx->operations.modulateColors(scene_.ctx, entry, nullptr, 256);
    EXPECT_EQ(entry->transparency, 256);
}

TEST_P(PolygonPipeline, ScreenBoundsCoverTheEntriesWithAMarginAndStartInvertedWhenEmpty) {
    ImageRect bounds{};
    scene_.ctx->operations.getScreenBounds(scene_.ctx, &bounds, nullptr, 0);
    EXPECT_EQ((std::vector<int>{bounds.left, bounds.top, bounds.right, bounds.bottom}),
              (std::vector<int>{61, 45, 2, 2}));
    V3DPolygonEntry* entry = Finish(Build(Polygon({-1, -1, 8, 1, -1, 8, 0, 1, 8}, &surface_).primitive));
    ASSERT_NE(entry, nullptr);
    scene_.ctx->operations.getScreenBounds(scene_.ctx, &bounds, &entry, 1);
    // The projected triangle spans 24..40 across and 16..32 down.
    EXPECT_EQ((std::vector<int>{bounds.left, bounds.top, bounds.right, bounds.bottom}),
              (std::vector<int>{22, 14, 42, 34}));
}

TEST_P(PolygonPipeline, OrderingPutsOpaqueEntriesFirstAndSortsEachPartFarthestFirst) {
    std::vector<V3DPolygonEntry*> entries;
    const float depths[] = {10, 30, 20, 50, 40};
    const bool transparent[] = {false, true, false, true, false};
    for (int i = 0; i < 5; ++i) {
        V3DPolygonEntry* entry =
            Build(Polygon({-1, -1, depths[i], 1, -1, depths[i], 0, 1, depths[i]}, &surface_).primitive);
        ASSERT_NE(entry, nullptr);
        entry->transparency = transparent[i] ? 100 : 0;
        entries.push_back(entry);
    }
    entries.insert(entries.begin() + 2, nullptr);
    scene_.ctx->operations.preparePolygons(scene_.ctx, entries.data(),
                                           static_cast<std::uint32_t>(entries.size()),
                                           kSortOpaque | kSortTransparent);
    std::vector<float> order;
    for (V3DPolygonEntry* entry : entries)
        if (entry != nullptr) order.push_back(entry->centroid[2]);
    EXPECT_EQ(order, (std::vector<float>{40, 20, 10, 50, 30}));
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(ClassifyPolygonEntry(entries[i]));
}

TEST_P(PolygonPipeline, OrderingSortsAMeshsFacesByTheirAverageDepth) {
    const std::vector<float> positions = {0, 0, 5, 0, 1, 0, 5, 0, 0, 1, 5, 0,
                                          0, 0, 9, 0, 1, 0, 9, 0, 0, 1, 9, 0};
    const std::uint32_t faces[] = {4 * 10, 2, 3, 0, 1, 2, 3, 3, 4, 5};
    V3DRenderPrimitive mesh{};
    mesh.kind = kPrimitiveMesh;
    mesh.surface = &surface_;
    mesh.count = 6;
    mesh.mesh.positions = positions.data();
    mesh.mesh.faces = faces;
    V3DPolygonEntry* entry = Build(mesh);
    ASSERT_NE(entry, nullptr);
    scene_.ctx->operations.preparePolygons(scene_.ctx, &entry, 1, kSortOpaque);
    EXPECT_EQ((std::vector<std::uint32_t>(entry->faces + 2, entry->faces + 10)),
              (std::vector<std::uint32_t>{3, 3, 4, 5, 3, 0, 1, 2}));
}

TEST_P(PolygonPipeline, TheViewTransformRotatesScalesAndMovesVertices) {
    VRenderContext* ctx = scene_.ctx;
    const float turn[12] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};  // (x, y) → (−y, x)
    const float move[3] = {10, 20, 30};
    const float scale[3] = {2, 3, 4};
    const float source[8] = {1, 2, 3, 9, 4, 5, 6, 9};
    float destination[8] = {};
    ctx->operations.setViewMatrix(ctx, turn, move, nullptr);
    ctx->operations.transformVertices(ctx, destination, source, 2);
    EXPECT_EQ((std::vector<float>(destination, destination + 8)),
              (std::vector<float>{8, 21, 33, 0, 5, 24, 36, 0}));
    // The scale applies first.
    ctx->operations.setViewMatrix(ctx, turn, nullptr, scale);
    ctx->operations.transformVertices(ctx, destination, source, 1);
    EXPECT_EQ((std::vector<float>(destination, destination + 3)), (std::vector<float>{-6, 2, 12}));
}

TEST_P(PolygonPipeline, TheRayListEntryBuildsAsEntry12AndBelongsToNoList) {
    std::uint32_t lists = 0;
    Polygon polygon({-1, -1, 10, 1, -1, 10, 0, 1, 10}, &surface_);
    V3DPolygonEntry* entry =
        scene_.ctx->operations.buildRayPolygonList(scene_.ctx, scene_.heap, &polygon.primitive, &lists);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(lists, 6u);
    EXPECT_FLOAT_EQ(entry->d, -10);
}

TEST_P(PolygonPipeline, EnvironmentMappingPicksTheSphereMapOrAPlanarMapByTheReflections) {
    ImageBuffer* maps[3];
    for (ImageBuffer*& map : maps) map = ImageCreateBuffer(kImageFormatRGB, 16, 8, 32, 0);
    V3DSurfaceAttribute surface = Surface(kSurfaceEnvironment);
    for (int i = 0; i < 3; ++i) surface.environment[i][0] = maps[i];
    struct Case {
        std::vector<float> positions;
        int map;
    };
    // Seen head on at z = 10, a view ray (x, y, 10) reflects to (x, y, −10): its y keeps the sign of
    // the vertex's y.
    const Case cases[] = {
        {{-1, -1, 10, 1, -1, 10, 0, 1, 10}, 0},   // up and down: the sphere map
        {{-1, 1, 10, 1, 1, 10, 0, 2, 10}, 1},     // all downwards in view space (y > 0)
        {{-1, -2, 10, 1, -2, 10, 0, -1, 10}, 2},  // all upwards
    };
    for (const Case& c : cases) {
        V3DPolygonEntry* entry = Build(Polygon(c.positions, &surface).primitive);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->texture, maps[c.map]) << c.map;
    }
    // A planar map: u = Rx × width at each vertex, so the frame carries the first vertex's u.
    V3DPolygonEntry* entry = Build(Polygon(cases[1].positions, &surface).primitive);
    const float r = -1.0f / std::sqrt(1 + 1 + 100.0f);
    const float u = r * 16;
    float at[3];
    for (int i = 0; i < 3; ++i)
        at[i] = entry->origin[i] + u * entry->uAxis[i] + (-10 * -r) * 8 * entry->vAxis[i];
    EXPECT_NEAR(at[0], -1, 1e-3);
    EXPECT_NEAR(at[1], 1, 1e-3);
    EXPECT_NEAR(at[2], 10, 1e-3);
    for (ImageBuffer* map : maps) ImageRelease(map);
}

TEST_P(PolygonPipeline, APlanesVisiblePartIsCutAtItsHorizon) {
    struct Case {
        const char* name;
        float point[3], first[3], second[3];
        bool visible;
        std::vector<float> quad;
    };
    const Case cases[] = {
        // A wall at x = 4 seen from its left: visible right of the vertical horizon x = 32.
        {"wall", {4, 0, 0}, {0, 1, 0}, {0, 0, 1}, true, {32, 0, 64, 0, 64, 48, 32, 48}},
        // A floor below the eye: visible below the horizon at row 24.
        {"floor", {0, 4, 0}, {1, 0, 0}, {0, 0, 1}, true, {0, 24, 64, 24, 64, 48, 0, 48}},
        // A plane facing the eye in front of it: the whole clip.
        {"front", {0, 0, 10}, {1, 0, 0}, {0, 1, 0}, true, {0, 0, 64, 0, 64, 48, 0, 48}},
        // The same plane behind the eye: nothing.
        {"behind", {0, 0, -10}, {1, 0, 0}, {0, 1, 0}, false, {}},
    };
    for (const Case& c : cases) {
        V3DRenderPrimitive plane{};
        plane.kind = kPrimitivePlane;
        plane.surface = &surface_;
        plane.plane.point = c.point;
        plane.plane.firstAxis = c.first;
        plane.plane.secondAxis = c.second;
        V3DPolygonEntry* entry = Finish(Build(plane));
        ASSERT_EQ(entry != nullptr, c.visible) << c.name;
        if (entry == nullptr) continue;
        ASSERT_EQ(entry->screenCount, 4u);
        EXPECT_EQ((std::vector<float>(entry->screenPoints, entry->screenPoints + 8)), c.quad) << c.name;
    }
}

TEST_P(PolygonPipeline, ScreenBoundsOfAnImagePrimitiveSpanItsHotSpotTimesItsScale) {
    const float position[3] = {0, 0, 32};
    const float scale[2] = {1, 1};
    V3DRenderPrimitive primitive{};
    primitive.kind = kPrimitiveImage;
    primitive.surface = &surface_;
    primitive.image.position = position;
    primitive.image.scale = scale;
    primitive.image.hotSpot[0] = 2;
    primitive.image.hotSpot[1] = 3;
    V3DPolygonEntry* entry = Finish(Build(primitive));
    ASSERT_NE(entry, nullptr);
    ImageRect bounds{};
    scene_.ctx->operations.getScreenBounds(scene_.ctx, &bounds, &entry, 1);
    // (32, 24) ± (2 × 2, 3 × 2), then 2 more on every side.
    EXPECT_EQ((std::vector<int>{bounds.left, bounds.top, bounds.right, bounds.bottom}),
              (std::vector<int>{26, 16, 38, 32}));
}

TEST_P(PolygonPipeline, AnEntryAskingForPerPixelLightingIsLitAtItsVertices) {
    VRenderContext* ctx = scene_.ctx;
    ctx->operations.setRenderFunctionFlags(ctx, 0x04);
    const VLightRecord ambient = {kLightAmbient, {128, 128, 128, 0}, 1, 0, {0, 0, 0}, 0};
    ctx->operations.setLightEntries(ctx, 0, 1, &ambient);
    const V3DSurfaceAttribute lit = Surface(0x01, 0x00FFFFFF, 0x00FFFFFF);
    V3DPolygonEntry* entry = Finish(Build(Polygon({-1, -1, 10, 1, -1, 10, 0, 1, 10}, &lit).primitive));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->surfaceFlags & kSurfacePixelLight, kSurfacePixelLight);
    // Half the light: the factor and the added colour both halved.
    EXPECT_EQ(entry->colours[0] & 0x00FFFFFF, 0x007F7F7Fu);
    EXPECT_EQ(entry->colours[1] & 0x00FFFFFF, 0x007F7F7Fu);
}

TEST(PolygonForms, TheFormsRejectEdgeOnPolygonsByTheirOwnMeasures) {
    const V3DSurfaceAttribute surface = Surface();
    // |d| is 0.020 of the first vertex's distance, above the SSE form's 0.01171875, and 0.0135 of
    // the centroid's, below the plain form's 0.0234375.
    Polygon polygon({1.5f, -50, 100, 1.5f, 50, 100, 0, 0, 300}, &surface);
    for (const ProcessorPath path : {ProcessorPath::kPlain, ProcessorPath::kSSE}) {
        RenderScene scene(64, 48, true, path);
        V3DPolygonEntry* entry =
            scene.ctx->operations.buildPolygonList(scene.ctx, scene.heap, &polygon.primitive);
        EXPECT_EQ(entry != nullptr, path == ProcessorPath::kSSE);
    }
}

TEST(PolygonForms, AMeshsCentroidIsItsAverageOrItsBoxCentre) {
    const V3DSurfaceAttribute surface = Surface();
    const std::vector<float> positions = {0, 0, 10, 0, 1, 0, 10, 0, 0, 1, 10, 0, 0, 0, 22, 0};
    const std::uint32_t faces[] = {4 * 6, 1, 3, 0, 1, 2};
    V3DRenderPrimitive mesh{};
    mesh.kind = kPrimitiveMesh;
    mesh.surface = &surface;
    mesh.count = 4;
    mesh.mesh.positions = positions.data();
    mesh.mesh.faces = faces;
    for (const ProcessorPath path : {ProcessorPath::kPlain, ProcessorPath::kSSE}) {
        RenderScene scene(64, 48, true, path);
        V3DPolygonEntry* entry = scene.ctx->operations.buildPolygonList(scene.ctx, scene.heap, &mesh);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->centroid[2], path == ProcessorPath::kPlain ? 13.0f : 16.0f);
        EXPECT_EQ(entry->radius, std::sqrt(1 + 1 + 144.0f) / 2);
    }
}

TEST(PolygonForms, TheSSEFormModulatesTheFourthBytesAndATexturedEntrysFirstColours) {
    ImageBuffer* texture = ImageCreateBuffer(kImageFormatRGB, 2, 2, 32, 0);
    V3DSurfaceAttribute surface = Surface(kSurfaceTextured);
    surface.texture = texture;
    surface.colours[0] = 0x80FFFFFF;
    surface.colours[1] = 0x40102030;
    Polygon polygon({-1, -1, 10, 1, -1, 10, 0, 1, 10}, &surface, kPrimitiveTexture);
    const std::uint32_t pair[2] = {0x7F7F7F7F, 0};
    for (const ProcessorPath path : {ProcessorPath::kPlain, ProcessorPath::kSSE}) {
        RenderScene scene(64, 48, true, path);
        V3DPolygonEntry* entry =
            scene.ctx->operations.buildPolygonList(scene.ctx, scene.heap, &polygon.primitive);
        ASSERT_NE(entry, nullptr);
        scene.ctx->operations.modulateColors(scene.ctx, entry, pair, 0);
        // Halved by (0x7F + 1) / 256.
        const bool sse = path == ProcessorPath::kSSE;
        EXPECT_EQ(entry->colours[0], sse ? 0x407F7F7Fu : 0x80FFFFFFu);
        EXPECT_EQ(entry->colours[1], sse ? 0x20081018u : 0x40081018u);
    }
    ImageRelease(texture);
}

INSTANTIATE_TEST_SUITE_P(Forms, PolygonPipeline,
                         ::testing::Values(ProcessorPath::kPlain, ProcessorPath::kSSE),
                         [](const ::testing::TestParamInfo<ProcessorPath>& form) {
                             return form.param == ProcessorPath::kPlain ? "Plain" : "SSE";
                         });

}  // namespace
