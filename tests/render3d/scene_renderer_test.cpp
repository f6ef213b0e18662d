// The scene renderer: entries gathered from primitives are drawn in painting order by its sort
// flags, so without a Z buffer the nearer of two overlapping triangles ends on top only when the
// opaque entries are ordered; a flush empties the scene.
#include "render3d/scene/render_polygon.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr std::uint32_t kBack = 0x00102030;
constexpr std::uint32_t kRed = 0x00FF0000;
constexpr std::uint32_t kBlue = 0x000000FF;

// A flat triangle at depth z whose screen image is (24, 16), (40, 16), (32, 32) at every depth.
struct Triangle {
    Triangle(float z, std::uint32_t colour) {
        surface.colours[1] = colour;
        surface.mipDistance = 1e30f;
        const float s = z / 8;
        positions = {-s, -s, z, s, -s, z, 0, s, z};
        for (std::size_t i = 0; i < 3; ++i) vertices[i].position = &positions[3 * i];
        primitive.surface = &surface;
        primitive.count = 3;
        primitive.vertices = vertices;
    }
    V3DSurfaceAttribute surface{};
    std::vector<float> positions;
    V3DPrimitiveVertex vertices[3]{};
    V3DRenderPrimitive primitive{};
};

TEST(SceneRenderer, OpaqueEntriesArePaintedFarthestFirstOnlyWhenOrdered) {
    struct Case {
        std::uint32_t sortFlags;
        std::uint32_t centre;
    };
    for (const Case c : {Case{3, kRed}, Case{0, kBlue}}) {
        ImageBuffer* target = ImageCreateBuffer(kImageFormatRGB, 64, 48, 32, 0);
        ImageFill(target, kBack);
        const float screen[3] = {32, 24, 64};
        V3DRenderPolygon scene;
        ASSERT_EQ(scene.Initialize(target, nullptr, nullptr, screen, 16384, 1, 1), 0);
        scene.SetSortFlags(c.sortFlags);
        const Triangle nearer(8, kRed), farther(16, kBlue);
        scene.FlushAllPolygon();
        scene.AddPolygonModel(&nearer.primitive, nullptr, 0);
        scene.AddPolygonModel(&farther.primitive, nullptr, 0);
        ASSERT_EQ(scene.GetPolygonCount(), 2u);
        ASSERT_EQ(scene.PrepareRendering(), 0);
        ASSERT_EQ(scene.Render(nullptr, 0), 0);
        EXPECT_EQ(ImageGetPixel(target, 32, 20) & 0xFFFFFF, c.centre) << "sort flags " << c.sortFlags;
        EXPECT_EQ(ImageGetPixel(target, 2, 2) & 0xFFFFFF, kBack);

        ImageFill(target, kBack);
        scene.FlushAllPolygon();
        EXPECT_EQ(scene.GetPolygonCount(), 0u);
        ASSERT_EQ(scene.PrepareRendering(), 0);
        scene.Render(nullptr, 0);
        EXPECT_EQ(ImageGetPixel(target, 32, 20) & 0xFFFFFF, kBack);
        scene.Release();
        ImageRelease(target);
    }
}

TEST(SceneRenderer, WithoutATargetOrScreenNothingIsMadeAndNothingDrawn) {
    V3DRenderPolygon scene;
    const float screen[3] = {8, 8, 16};
    EXPECT_EQ(scene.Initialize(nullptr, nullptr, nullptr, screen, 1024, 1, 1), 3);
    EXPECT_EQ(scene.GetRenderContext(), nullptr);
    EXPECT_EQ(scene.PrepareRendering(), 0);
    EXPECT_EQ(scene.Render(nullptr, 0), 1);
    const Triangle triangle(8, kRed);
    EXPECT_EQ(scene.AddPolygonModel(&triangle.primitive, nullptr, 0), 0);
    EXPECT_EQ(scene.GetPolygonCount(), 0u);
}

}  // namespace
