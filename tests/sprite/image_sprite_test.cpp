// The image sprite: the rectangles of untransformed and transformed sprites, what each change
// reports to the owner, the opaque area by image format and transparency, and the inverse mapping
// of a point into the image.
#include "sprite/base/image_sprite.h"

#include <gtest/gtest.h>

#include "tests/sprite/sprite_support.h"

namespace {

// A 40 × 20 sprite with its revolve centre (10, 10) at (100, 50), attached to a recording server.
class PlacedSprite : public ::testing::Test {
protected:
    void SetUp() override {
        server.CreateImage(kImageFormatRGB, 320, 240, 32, 0);
        sprite = new VImageSprite;
        ImageBuffer* image = FilledImage(kImageFormatRGB, 40, 20, 0xFF102030);
        sprite->CopyImage(image, 0);
        ImageRelease(image);
        VSpriteParam param;
        sprite->GetParameter(&param);
        param.ptDstPos = {100, 50};
        param.ptRevCenter = {10, 10};
        sprite->SetParameter(param);
        sprite->SetVisible(true);
        server.AddSprite(0, sprite);
        // Whatever placing the sprite reported is dropped, so a test sees only the reports of its
        // own changes.
        server.reports.clear();
    }
    // Changes the angle alone: the other parameters are read back and kept, including a scale that
    // a test set earlier.
    void Rotate(float degrees) {
        VSpriteParam param;
        sprite->GetParameter(&param);
        param.rRevAngle = degrees;
        sprite->SetParameter(param);
    }
    RecordingServer server;
    VImageSprite* sprite = nullptr;
};

}  // namespace

TEST_F(PlacedSprite, AnUntransformedSpriteHasExactBoundingAndOpaqueRectangles) {
    ImageRect rect, opaque;
    sprite->GetRect(&rect);
    // The top left is (100, 50) - (10, 10). The bounding rectangle ends at 90 + 40 = 130, one past
    // the last pixel column, while the opaque one ends on that column, 129, so that it claims no
    // pixel the image leaves uncovered.
    EXPECT_EQ(rect, (ImageRect{90, 40, 130, 60}));
    ASSERT_TRUE(sprite->GetOpaqueRect(&opaque));
    EXPECT_EQ(opaque, (ImageRect{90, 40, 129, 59}));
    EXPECT_EQ(sprite->GetTransfer().matrix, nullptr);
}

TEST_F(PlacedSprite, ARotatedSpriteCoversItsTransformedCornersWithAMargin) {
    Rotate(90.0f);
    ASSERT_NE(sprite->GetTransfer().matrix, nullptr);
    // (u, v) goes to (-v, u) + (110, 40), so that the centre (10, 10) lands on (100, 50): the
    // corners (-1, -1) … (41, 21) cover x 89 … 111 and y 39 … 81.
    ImageRect rect, opaque;
    sprite->GetRect(&rect);
    // The margin is one pixel more at the left and top (89 to 88, 39 to 38) and two at the right
    // and bottom (111 to 113, 81 to 83).
    EXPECT_EQ(rect, (ImageRect{88, 38, 113, 83}));
    EXPECT_FALSE(sprite->GetOpaqueRect(&opaque));
    // The old rectangle, then the new one.
    ASSERT_EQ(server.reports.size(), 2u);
    EXPECT_EQ(server.reports[0], (ImageRect{90, 40, 130, 60}));
    EXPECT_EQ(server.reports[1], rect);
}

// The sprite is already visible from SetUp, so showing it again is the repeat. Hiding goes through
// the same two reports as a move, before and after, though the rectangle stays the same.
TEST_F(PlacedSprite, ShowingAndHidingReportTheRectangleTwiceAndRepeatingReportsNothing) {
    sprite->SetVisible(true);
    EXPECT_TRUE(server.reports.empty());
    sprite->SetVisible(false);
    EXPECT_EQ(server.reports.size(), 2u);
}

TEST_F(PlacedSprite, HidingByTransparencyReportsTheAreaOnceBeforeTheChange) {
    for (const std::int32_t hidden : {256, 300}) {
        SCOPED_TRACE(hidden);
        // Going back to 0 starts each round from a shown sprite, and that step's own reports are
        // cleared. Otherwise 300 would be tried on a sprite that 256 had already hidden.
        sprite->SetTransparency(0);
        server.reports.clear();
        sprite->SetTransparency(hidden);
        ASSERT_EQ(server.reports.size(), 1u);
        EXPECT_EQ(server.reports[0], (ImageRect{90, 40, 130, 60}));
        EXPECT_FALSE(sprite->IsVisible());
    }
}

TEST_F(PlacedSprite, PointToImageOfThePositionIsTheRevolveCentreForEveryTransform) {
    // Each row is angle, horizontal scale, vertical scale; the last one mirrors the image. The
    // transform turns and scales about the revolve centre, so that point stays on the sprite's
    // position whatever the row.
    const float cases[][3] = {{0, 1, 1}, {90, 1, 1}, {33, 2, 0.5f}, {-170, 0.25f, 3}, {45, -1, 1}};
    for (const auto& c : cases) {
        VSpriteParam param;
        sprite->GetParameter(&param);
        param.rRevAngle = c[0];
        param.rHorzUnit = c[1];
        param.rVertUnit = c[2];
        sprite->SetParameter(param);
        const ImagePoint p = sprite->PointToImage(100, 50);
        EXPECT_EQ(p.x, 10) << c[0];
        EXPECT_EQ(p.y, 10) << c[0];
    }
    // The scale of the last case, -1 across, is still set. It does not disturb the check, because
    // the point tried lies off the centre along the image's y axis only.
    Rotate(90.0f);
    // (100, 50) + 5 · image y axis (-1, 0) is image point (10, 15).
    const ImagePoint below = sprite->PointToImage(95, 50);
    EXPECT_EQ(below.x, 10);
    EXPECT_EQ(below.y, 15);
}

TEST_F(PlacedSprite, ASpriteScaledToNothingMapsEveryPointOntoItsCentre) {
    VSpriteParam param;
    sprite->GetParameter(&param);
    // A zero scale flattens the image to a line, so the mapping has no inverse. The centre is the
    // answer expected in place of a division by zero.
    param.rHorzUnit = 0.0f;
    sprite->SetParameter(param);
    const ImagePoint p = sprite->PointToImage(3, 4);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 10);
}

TEST(ImageSprite, OnlyAnOpaqueUntintedUntransformedImageHasAnOpaqueRectangle) {
    struct Case {
        std::uint32_t format;
        std::int32_t transparency;
        bool opaque;
    };
    // Each later row changes one thing from the first: a transparency of 1 is enough to lose the
    // opaque rectangle, as is a key colour, alpha or grey format. The rotated case is checked with
    // PlacedSprite.
    const Case cases[] = {{kImageFormatRGB, 0, true},
                          {kImageFormatRGB, 1, false},
                          {kImageFormatRGB | kImageFormatKeyColour, 0, false},
                          {kImageFormatAlphaRGB, 0, false},
                          {kImageFormatGrey, 0, false}};
    for (const Case& c : cases) {
        VImageSprite sprite;
        ImageBuffer* image = FilledImage(c.format, 8, 8, 0);
        sprite.AttachImage(image);
        sprite.SetVisible(true);
        sprite.SetTransparency(c.transparency);
        ImageRect rect;
        EXPECT_EQ(sprite.GetOpaqueRect(&rect), c.opaque) << c.format << " " << c.transparency;
        // Detached before the release, so that the sprite does not still refer to the image when
        // it is destroyed.
        sprite.AttachImage(nullptr);
        ImageRelease(image);
    }
}

TEST(ImageSprite, NewImagesSetTheTransferFlagsFromTheirFormat) {
    VImageSprite sprite;
    VSpriteParam param;
    sprite.CreateImage(kImageFormatAlphaRGB, 4, 4, 32, 0);
    sprite.GetParameter(&param);
    EXPECT_EQ(param.nFlags, kTransferAlpha);
    // The same sprite is used throughout, so each new image must also clear what the previous
    // format set: the RGB image below has to end with no flags at all.
    sprite.CreateImage(kImageFormatGrey, 4, 4, 8, 0);
    sprite.GetParameter(&param);
    EXPECT_EQ(param.nFlags, kTransferAlpha | kTransferRamp);
    EXPECT_EQ(param.rgbDimColor, 0xFFFFFFu);
    sprite.CreateImage(kImageFormatRGB, 4, 4, 32, 0);
    sprite.GetParameter(&param);
    EXPECT_EQ(param.nFlags, 0u);
    // Attaching keeps the other bits.
    param.nFlags = kTransferRamp | 0x20000;
    // The ramp bit is set by hand on an RGB sprite to show that attaching an alpha image removes
    // it, while 0x20000, which no format here sets, survives.
    sprite.SetParameter(param);
    ImageBuffer* alpha = FilledImage(kImageFormatAlphaRGB, 4, 4, 0);
    sprite.AttachImage(alpha);
    sprite.GetParameter(&param);
    EXPECT_EQ(param.nFlags, kTransferAlpha | 0x20000u);
    sprite.AttachImage(nullptr);
    ImageRelease(alpha);
}

TEST(SpriteTransform, RectanglesMapByTheIntegerPartOfAFixedPosition) {
    ImageTransferParam t{};
    t.flags = kTransferFixed;
    // A 16.16 fixed position: x is 10.5 and y is -3. The half pixel spills into one more column,
    // so the right edge is 4 + 10 + 1 = 15, while the bottom is just 4 - 3 = 1.
    t.x = (10 << 16) + 0x8000;
    t.y = -(3 << 16);
    ImageRect out;
    TransformSpriteRect(&out, ImageRect{0, 0, 4, 4}, t);
    EXPECT_EQ(out, (ImageRect{10, -3, 15, 1}));
    // Without the fixed flag, x and y are whole pixels and are simply added to the edges.
    t.flags = 0;
    t.x = 7;
    t.y = 8;
    TransformSpriteRect(&out, ImageRect{1, 2, 3, 4}, t);
    EXPECT_EQ(out, (ImageRect{8, 10, 10, 12}));
    // Ties round to even.
    const float half[4] = {0.5f, 0.0f, 0.0f, 0.5f};
    t.matrix = half;
    // 2.5 and 1.5 both round to 2, and they do so before the offset is added: rounding 2.5 + 7 =
    // 9.5 to even would give 10, not 9.
    const ImagePoint p = TransformSpritePoint(5, 3, t);
    EXPECT_EQ(p.x, 2 + 7);
    EXPECT_EQ(p.y, 2 + 8);
}
