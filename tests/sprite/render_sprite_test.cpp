// The 3D render sprite on a composing server: its picture matches the same primitive drawn
// straight through a render context, and preparing a moved scene reports the old and the new
// rectangle.
#include "sprite/render/render_sprite.h"

#include <gtest/gtest.h>

#include <vector>

#include "render3d/renderer/render_context_create.h"
#include "tests/sprite/sprite_support.h"

namespace {

// Draws one flat triangle through a V3DRenderSprite on a composing server and checks the pixels
// and the rectangles that come out. Frame replaces the sprite's scene and prepares it, which is
// when the server hears of changed rectangles; Refresh then brings the picture into the server's
// image. The reference picture comes from a render context that is run by hand with the same
// primitive, background and screen position. The last test uses a bare sprite to pin down the
// results of calls made without a context.
constexpr std::int32_t kWidth = 64, kHeight = 48;
constexpr std::uint32_t kBack = 0xFF102030;

// A flat red triangle at depth 8 whose screen image is (26, 18), (38, 18), (32, 30) on the
// server's screen (centre (32, 24) at a distance of 48), moved by dx view units (6 pixels each).
struct Triangle {
    // The primitive points at this object's own surface and vertices, and the vertices point into
    // positions, so a copied Triangle would still refer to the original. With the screen above, x
    // lands at 32 + 48 · x / 8, so x = −1 gives 26 and dx = 1 shifts the image by 6 pixels.
    explicit Triangle(float dx) {
        surface.colours[1] = 0x00FF0000;
        surface.mipDistance = 1e30f;
        positions = {dx - 1, -1, 8, dx + 1, -1, 8, dx, 1, 8};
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

class RenderSpriteScene : public ::testing::Test {
protected:
    void SetUp() override {
        server.CreateImage(kImageFormatRGB, kWidth, kHeight, 32, 0);
        server.SetBackColor(kBack, true);
        server.SetVisible(true);
        ImageRect all{0, 0, kWidth - 1, kHeight - 1};
        // The whole image is marked as changed, since the picture test compares pixels far outside
        // the triangle as well.
        server.Invalidate(&all);
        ASSERT_EQ(
            sprite->Initialize(server.GetImage(), nullptr, nullptr, server.GetScreenPosition(), 16384, 4, 1),
            0);
        sprite->SetVisible(true);
        server.AddSprite(0, sprite);
    }
    // One frame of the scene: flushed, the triangle added, prepared.
    std::int32_t Frame(const Triangle& triangle) {
        // Without the flush a second Frame would add its triangle to the first one, and the moved
        // scene would show both.
        sprite->FlushAllPolygon();
        EXPECT_EQ(sprite->AddPolygonModel(&triangle.primitive, nullptr, 0), 0);
        return sprite->PrepareRendering();
    }
    RecordingServer server;
    V3DRenderSprite* sprite = new V3DRenderSprite;
};

TEST_F(RenderSpriteScene, ThePictureIsTheTriangleDrawnStraightThroughAContext) {
    const Triangle triangle(0);
    ASSERT_EQ(Frame(triangle), 0);
    server.Refresh();

    ImageBuffer* expected = ImageCreateBuffer(kImageFormatRGB, kWidth, kHeight, 32, 0);
    ImageFill(expected, kBack);
    VRenderContext* context = CreateRenderContext();
    // Takes the server's own screen position, so both pictures share one projection.
    context->operations.setTarget(context, expected, nullptr, nullptr, server.GetScreenPosition());
    TZKStackHeap heap = tzkStackHeapCreate(16384, 16384);
    // The steps feed each other: the list is built in the heap, clipped, lit and projected there,
    // then prepared and drawn. The heap is therefore destroyed only after drawPrepared.
    V3DPolygonEntry* entry = context->operations.buildPolygonList(context, heap, &triangle.primitive);
    ASSERT_NE(entry, nullptr);
    entry = context->operations.clipLightProject(context, heap, entry);
    ASSERT_EQ(context->operations.preparePrimitive(context, entry), 0);
    context->operations.drawPrepared(context);

    std::int32_t red = 0;
    for (std::int32_t y = 0; y < kHeight; ++y) {
        for (std::int32_t x = 0; x < kWidth; ++x) {
            // The mask drops the top byte, so only the colour channels have to agree.
            ASSERT_EQ(ImageGetPixel(server.GetImage(), x, y) & 0xFFFFFF,
                      ImageGetPixel(expected, x, y) & 0xFFFFFF)
                << "at " << x << ", " << y;
            red += (ImageGetPixel(expected, x, y) & 0xFFFFFF) == 0xFF0000;
        }
    }
    // The triangle is 12 wide and 12 high, so its area is 72 pixels; the tolerance leaves room for
    // how edge pixels are counted. It also keeps two equally empty pictures from passing.
    EXPECT_NEAR(red, 72, 12);
    tzkStackHeapDestroy(heap);
    context->operations.destroy(context);
    ImageRelease(expected);
}

TEST_F(RenderSpriteScene, PreparingAMovedSceneReportsTheOldAndTheNewRectangle) {
    EXPECT_TRUE(sprite->IsKindOf("V3DRenderPolygon"));
    // The expected address is cast to the base first, because a base part may lie at another
    // address than the whole object.
    EXPECT_EQ(sprite->DynamicCast("V3DRenderPolygon"),
              static_cast<void*>(static_cast<V3DRenderPolygon*>(sprite)));
    ImageRect rect;
    sprite->GetRect(&rect);
    // A right edge left of the left edge stands for an empty rectangle, as no scene has been
    // prepared yet.
    EXPECT_EQ(rect, (ImageRect{0, 0, -1, -1}));

    ASSERT_EQ(Frame(Triangle(0)), 0);
    ImageRect first;
    sprite->GetRect(&first);
    EXPECT_LE(first.left, 26);
    EXPECT_GE(first.right, 38);
    EXPECT_LE(first.top, 18);
    EXPECT_GE(first.bottom, 30);
    server.Refresh();
    // Drops what the first frame reported, so the two reports counted below belong to the move.
    server.reports.clear();

    ASSERT_EQ(Frame(Triangle(1)), 0);
    ImageRect second;
    sprite->GetRect(&second);
    EXPECT_EQ(second.left, first.left + 6);
    ASSERT_EQ(server.reports.size(), 2u);
    EXPECT_EQ(server.reports[0], first);
    EXPECT_EQ(server.reports[1], second);
    server.Refresh();
    // In row 20 the first triangle spans about x 27 to 37 and the second 33 to 43. Pixel 28 lay
    // only in the old one and must be background again, while 40 lies only in the new one.
    EXPECT_EQ(ImageGetPixel(server.GetImage(), 28, 20), kBack);
    EXPECT_EQ(ImageGetPixel(server.GetImage(), 40, 20) & 0xFFFFFF, 0xFF0000u);
}

TEST(RenderSprite, WithoutAContextTheSceneIsEmptyAndRenderingRefused) {
    V3DRenderSprite sprite;
    EXPECT_EQ(sprite.PrepareRendering(), 0);
    ImageRect rect;
    sprite.GetRect(&rect);
    EXPECT_EQ(rect, (ImageRect{0, 0, -1, -1}));
    EXPECT_EQ(sprite.Render(nullptr, 0), 1);
    const float screen[3] = {8, 8, 16};
    // A missing target and a missing screen position are tried one at a time, and each gives 3.
    EXPECT_EQ(sprite.Initialize(nullptr, nullptr, nullptr, screen, 1024, 4, 1), 3);
    ImageBuffer* target = ImageCreateBuffer(kImageFormatRGB, 16, 16, 32, 0);
    EXPECT_EQ(sprite.Initialize(target, nullptr, nullptr, nullptr, 1024, 4, 1), 3);
    ImageRelease(target);
}

}  // namespace
