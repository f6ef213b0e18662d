// Shape sprites on a composing server: the pixels each kind covers against hand-computed areas, the
// rectangles they report when they change, the caret fading out to nothing and the polygon that
// needs three points.
#include "sprite/shape/shape_sprite.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/sprite/sprite_support.h"

namespace {

// Puts one shape at a time on a small black server and checks which pixels turn to ink and which
// rectangles the shape reports. Add shows the shape, composes it once and empties the reports, so
// what a test finds there comes from its own later change. A change reports rectangles at once,
// but the pixels follow only with the next Refresh. Exact areas are compared pixel by pixel;
// slanted and round shapes are checked at chosen points and against their bounding rectangle.
constexpr std::uint32_t kBack = 0xFF000000;
constexpr std::uint32_t kInk = 0xFF20C040;

// A 24 × 24 server filled with black that owns the shape under test.
class ShapeScene : public ::testing::Test {
protected:
    void SetUp() override {
        server.CreateImage(kImageFormatRGB, 24, 24, 32, 0);
        server.SetBackColor(kBack, true);
        server.SetVisible(true);
        // Rectangles include their right and bottom edges, so 23 is the last pixel of 24.
        ImageRect all{0, 0, 23, 23};
        server.Invalidate(&all);
    }
    void Add(VShapeSprite* shape) {
        shape->SetColor(kInk);
        shape->SetVisible(true);
        server.AddSprite(0, shape);
        server.Refresh();
        server.reports.clear();
    }
    // Every pixel is the ink exactly where the predicate holds, else the background.
    void ExpectInkWhere(const std::function<bool(std::int32_t, std::int32_t)>& inside) {
        // An ASSERT in a helper leaves only the helper, at the first wrong pixel; the calling test
        // goes on.
        for (std::int32_t y = 0; y < 24; ++y)
            for (std::int32_t x = 0; x < 24; ++x)
                ASSERT_EQ(ImageGetPixel(server.GetImage(), x, y), inside(x, y) ? kInk : kBack)
                    << "at " << x << ", " << y;
    }
    // Says nothing about pixels inside the rectangle, so it suits shapes whose edge pixels are not
    // fixed by the test.
    void ExpectNothingOutside(const ImageRect& r) {
        for (std::int32_t y = 0; y < 24; ++y) {
            for (std::int32_t x = 0; x < 24; ++x) {
                if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom) continue;
                ASSERT_EQ(ImageGetPixel(server.GetImage(), x, y), kBack) << "at " << x << ", " << y;
            }
        }
    }
    std::int32_t InkCount() const {
        std::int32_t count = 0;
        for (std::int32_t y = 0; y < 24; ++y)
            for (std::int32_t x = 0; x < 24; ++x) count += ImageGetPixel(server.GetImage(), x, y) == kInk;
        return count;
    }
    RecordingServer server;
};

TEST_F(ShapeScene, ARectangleFillsItsInclusiveAreaAndReportsOldAndNewPlaces) {
    auto* shape = new VRectangleSprite;
    shape->SetRect({2, 3, 9, 7});
    Add(shape);
    ExpectInkWhere([](std::int32_t x, std::int32_t y) { return x >= 2 && x <= 9 && y >= 3 && y <= 7; });
    shape->SetRect({12, 12, 14, 20});
    ASSERT_EQ(server.reports.size(), 2u);
    // The old place comes first and then the new one; both are needed, as the old pixels must be
    // cleared too.
    EXPECT_EQ(server.reports[0], (ImageRect{2, 3, 9, 7}));
    EXPECT_EQ(server.reports[1], (ImageRect{12, 12, 14, 20}));
    server.Refresh();
    ExpectInkWhere([](std::int32_t x, std::int32_t y) { return x >= 12 && x <= 14 && y >= 12 && y <= 20; });
}

TEST_F(ShapeScene, ACaretFadedToFullTransparencyLeavesNothingOnScreen) {
    auto* caret = new VRectangleSprite;
    caret->SetRect({5, 4, 6, 15});
    Add(caret);
    // Runs from 0 to 224, where some ink must still show. The blended colour is left open, only
    // that it differs from the background.
    for (std::int32_t t = 0; t < 256; t += 32) {
        caret->SetTransparency(t);
        server.Refresh();
        EXPECT_NE(ImageGetPixel(server.GetImage(), 5, 10), kBack) << "at transparency " << t;
    }
    // Drops the reports of the fading steps, so the single one below belongs to the last change.
    server.reports.clear();
    caret->SetTransparency(256);
    // Full transparency hides the sprite itself. Its rectangle is reported once, so that the
    // remaining picture is erased.
    EXPECT_FALSE(caret->IsVisible());
    ASSERT_EQ(server.reports.size(), 1u);
    EXPECT_EQ(server.reports[0], (ImageRect{5, 4, 6, 15}));
    server.Refresh();
    ExpectInkWhere([](std::int32_t, std::int32_t) { return false; });
}

TEST_F(ShapeScene, AnyTransparencyFromFullUpRemovesTheLastPicture) {
    // 1000 lies beyond full transparency and must act like 256.
    for (const std::int32_t transparency : {256, 1000}) {
        auto* shape = new VRectangleSprite;
        shape->SetRect({1, 1, 4, 4});
        Add(shape);
        shape->SetTransparency(transparency);
        ASSERT_EQ(server.reports.size(), 1u) << transparency;
        EXPECT_EQ(server.reports[0], (ImageRect{1, 1, 4, 4}));
        server.Refresh();
        EXPECT_EQ(InkCount(), 0) << transparency;
        // Removes the hidden shape, so the next pass works with its own shape alone.
        server.DeleteSprite(shape);
    }
}

TEST_F(ShapeScene, APolygonNeedsThreePointsAndCoversItsExtentWidenedByOne) {
    auto* polygon = new VPolygonSprite;
    const ImagePoint two[] = {{3, 3}, {15, 3}};
    polygon->SetPoints(two, 2);
    ImageRect rect;
    polygon->GetRect(&rect);
    // Two points enclose no area, so the rectangle is empty and the shape draws nothing.
    EXPECT_EQ(rect, (ImageRect{0, 0, -1, -1}));
    Add(polygon);
    EXPECT_EQ(InkCount(), 0);

    const ImagePoint three[] = {{3, 3}, {15, 3}, {3, 15}};
    polygon->SetPoints(three, 3);
    polygon->GetRect(&rect);
    // The points span 3 to 15 both ways; one pixel more on each side gives 2 to 16.
    EXPECT_EQ(rect, (ImageRect{2, 2, 16, 16}));
    ASSERT_FALSE(server.reports.empty());
    // Only the last report is fixed: the new rectangle. How many come before it is left open.
    EXPECT_EQ(server.reports.back(), rect);
    server.Refresh();
    // A right triangle: its inner pixels are ink, the far side of the hypotenuse and the outside
    // of the extent are not.
    EXPECT_EQ(ImageGetPixel(server.GetImage(), 5, 5), kInk);
    // The slanted side is x + y = 18, and 14 + 14 = 28 lies well beyond it, yet inside the
    // rectangle.
    EXPECT_EQ(ImageGetPixel(server.GetImage(), 14, 14), kBack);
    // The area is 12 · 12 / 2 = 72, so 50 leaves room for edge pixels that are not pure ink.
    EXPECT_GT(InkCount(), 50);
    ExpectNothingOutside(rect);
}

TEST_F(ShapeScene, AnEllipseStaysInsideTheRectangleOfItsAbsoluteRadii) {
    auto* ellipse = new VEllipseSprite;
    ellipse->SetCenter(12, 10);
    ellipse->SetRadius(-6, 4);
    ImageRect rect;
    ellipse->GetRect(&rect);
    // The radius −6 counts as 6: 12 ± 6 gives 6 to 18 across and 10 ± 4 gives 6 to 14 down.
    EXPECT_EQ(rect, (ImageRect{6, 6, 18, 14}));
    Add(ellipse);
    EXPECT_EQ(ImageGetPixel(server.GetImage(), 12, 10), kInk);
    // The corner of the rectangle lies outside the curve, which tells an ellipse from a filled
    // box.
    EXPECT_EQ(ImageGetPixel(server.GetImage(), 6, 6), kBack);
    ExpectNothingOutside(rect);
}

TEST_F(ShapeScene, APolylineCoversItsSegmentsAndReportsTheirExtent) {
    auto* line = new VLineSprite;
    const ImagePoint points[] = {{4, 6}, {16, 6}, {16, 18}};
    line->SetPoints(points, 3);
    ImageRect rect;
    line->GetRect(&rect);
    // Unlike the polygon's, this extent is not widened.
    EXPECT_EQ(rect, (ImageRect{4, 6, 16, 18}));
    Add(line);
    // The end points and the corner at (16, 6) are left out; only pixels within a segment are
    // checked.
    for (std::int32_t x = 5; x <= 15; ++x) EXPECT_EQ(ImageGetPixel(server.GetImage(), x, 6), kInk) << x;
    for (std::int32_t y = 7; y <= 17; ++y) EXPECT_EQ(ImageGetPixel(server.GetImage(), 16, y), kInk) << y;
    // This point lies between the two segments: the line is neither closed nor filled.
    EXPECT_EQ(ImageGetPixel(server.GetImage(), 10, 12), kBack);
    // Taking the points away empties the rectangle at once, and the next Refresh must erase the
    // old line.
    line->SetPoints(nullptr, 0);
    line->GetRect(&rect);
    EXPECT_EQ(rect, (ImageRect{0, 0, -1, -1}));
    server.Refresh();
    EXPECT_EQ(InkCount(), 0);
}

}  // namespace
