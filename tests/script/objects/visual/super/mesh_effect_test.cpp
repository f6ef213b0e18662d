/*
 * Checks the warped mesh first by the numbers in its grids, then by the pixels it draws. A mesh is
 * given its points, either as key frames or as a regular grid, is then warped by a degree that
 * runs from 0 to 256, and is last read or drawn. Grids are flat runs of x, y pairs, row by row.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "script/objects/visual/super/effect_mesh.h"
#include "tests/script/objects/visual/super/effect_canvas.h"

namespace {

constexpr std::uint32_t kBackground = 0x102030;

// A 1 × 1 mesh whose frames put every point at (v, v) for the frame's value v.
std::vector<float> FlatFrames(const std::vector<float>& values) {
    std::vector<float> frames;
    for (const float v : values)
        for (int k = 0; k < 8; ++k) frames.push_back(v);
    return frames;
}

TEST(SuperMeshWarp, InterpolatesBetweenKeyFramesByDegree) {
    const std::vector<float> frames = FlatFrames({0.0f, 10.0f, 30.0f});
    // Three frames leave two spans of 128 degrees, so 192 lies halfway through the second: 10 +
    // (30 - 10) / 2 = 20. Degrees outside 0 to 256, below zero as well, give the last frame.
    const struct {
        std::int32_t degree;
        float point;
    } cases[] = {{0, 0.0f}, {64, 5.0f}, {128, 10.0f}, {192, 20.0f}, {256, 30.0f}, {400, 30.0f}, {-1, 30.0f}};
    for (const auto& c : cases) {
        VSuperMesh mesh;
        ASSERT_TRUE(mesh.SetKeyFrames(40, 40, 1, 1, 3, frames, {}));
        mesh.Interpolate(c.degree);
        for (const float v : mesh.GetWarpedGrid()) EXPECT_FLOAT_EQ(v, c.point) << "at " << c.degree;
        const std::int32_t p = static_cast<std::int32_t>(c.point);
        // Bounds reach one pixel past the points on each side, so a mesh squeezed to 10 gives 9 to
        // 11.
        const ImageRect bounds = mesh.GetBounds();
        EXPECT_EQ(bounds.left, p - 1);
        EXPECT_EQ(bounds.bottom, p + 1);
    }
}

TEST(SuperMeshWarp, KeepsItsSourceGridAndOneFrameMeshes) {
    VSuperMesh mesh;
    ASSERT_TRUE(mesh.SetKeyFrames(30, 20, 1, 1, 1, FlatFrames({7.0f}), {}));
    mesh.Interpolate(200);
    EXPECT_FLOAT_EQ(mesh.GetWarpedGrid()[0], 7.0f);
    EXPECT_EQ(mesh.GetSourceGrid(), (std::vector<float>{0, 0, 30, 0, 0, 20, 30, 20}));
    const std::vector<float> source = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(mesh.SetKeyFrames(30, 20, 1, 1, 1, FlatFrames({7.0f}), source));
    EXPECT_EQ(mesh.GetSourceGrid(), source);
}

TEST(SuperMeshWarp, RefusesCountsThatTheArraysDoNotHold) {
    const std::vector<float> frames = FlatFrames({0.0f, 1.0f});
    const std::vector<float> shortSource(7, 0.0f);
    const struct {
        std::int32_t columns, rows, frames;
        bool withShortSource;
    } cases[] = {
        {1, 1, 3, false},              // 24 numbers needed, 16 given
        {2, 1, 2, false},              // 6 points a frame
        {1, 1, 2, true},               // 8 source numbers needed, 7 given
        {0, 1, 1, false},              // no cell
        {1, 1, 0, false},              // no frame
        {INT_MAX, INT_MAX, 1, false},  // a point count past any array
        {1000, 1000, INT_MAX, false},  // 64-bit product far past the array
    };
    for (const auto& c : cases) {
        VSuperMesh mesh;
        ASSERT_TRUE(mesh.SetKeyFrames(10, 10, 1, 1, 2, frames, {}));
        // A refused call must leave the earlier mesh usable, still with its 2 frames. In the
        // second case 2 × 1 cells have 3 × 2 points, so two frames need 24 numbers.
        EXPECT_FALSE(mesh.SetKeyFrames(
            10, 10, c.columns, c.rows, c.frames, frames,
            c.withShortSource ? std::span<const float>(shortSource) : std::span<const float>()));
        EXPECT_EQ(mesh.GetFrameCount(), 2) << c.columns << "x" << c.rows;
    }
}

TEST(SuperWaveCircle, RingsPushPointsOutwardButNeverTheBorderInward) {
    VSuperMesh mesh;
    mesh.BuildRegular(64, 64, 16);
    ASSERT_EQ(mesh.GetPointsPerRow(), 5);
    ASSERT_EQ(mesh.GetRowsOfPoints(), 5);
    const auto at = [&](std::int32_t i, std::int32_t j, std::int32_t k) {
        // i is the row, j the column, and k picks x or y; the 5 is the row length asserted above.
        return mesh.GetWarpedGrid()[2 * (i * 5 + j) + k];
    };
    // A point d cells from the centre moves outward by 10 × sin((reach - d) × π / 4). One cell out
    // that is about 7.07, taking x from 48 to 55.07; two cells out it is 10, taking x from 0 to
    // -10. The centre has no direction and stays.
    mesh.ComputeRipple(256, 4, 10);  // reach 4 cells
    EXPECT_FLOAT_EQ(at(2, 2, 0), 32.0f);
    EXPECT_NEAR(at(2, 3, 0), 48.0f + 10.0f * std::sin(3.0 * 3.14159265 / 4), 1e-4);
    EXPECT_NEAR(at(2, 0, 0), -10.0f, 1e-4);
    // The ripple starts from the regular grid again, not from the last result. A negative wave
    // would pull the corner in, so it is held at 0, while the inner point (1, 1) does move in, to
    // about 22.34.
    mesh.ComputeRipple(256, 8, 10);  // reach 8: the corners' wave is negative
    const double inward = std::sin((8 - std::sqrt(2.0)) * 3.14159265 / 4);
    ASSERT_LT(inward, 0.0);
    EXPECT_FLOAT_EQ(at(0, 0, 0), 0.0f);
    EXPECT_NEAR(at(1, 1, 0), 16.0 - 10.0 / std::sqrt(2.0) * inward, 1e-4);
    mesh.ComputeRipple(0, 8, 10);  // no reach: the regular grid
    EXPECT_EQ(mesh.GetWarpedGrid(), mesh.GetSourceGrid());
    mesh.BuildRegular(50, 33, 0);  // 16-pixel cells by default
    EXPECT_EQ(mesh.GetPointsPerRow(), 5);
    EXPECT_EQ(mesh.GetRowsOfPoints(), 4);
    // Cell counts are rounded up, 50 / 16 to 4, and the last column is cut back to the image's
    // width.
    EXPECT_FLOAT_EQ(mesh.GetSourceGrid()[2 * 4], 50.0f);
}

TEST(SuperMeshDrawing, ARegularMeshDrawsTheImageInPlace) {
    ImageBuffer* image = MakeGradientImage(16, 12);
    VSuperMesh mesh;
    mesh.BuildRegular(16, 12, 4);
    EffectCanvas canvas(24, 20, kBackground);
    const ImageTransferParam transfer = PlainSpriteTransfer(image, 3, 2);
    mesh.Draw(canvas.Draw(), VSuperDrawSource{image, {3, 2}, &transfer});
    // The polygon fill takes the pixel rows below a triangle's top edge and both column ends, so
    // the image's edge rows and columns may land one pixel off; inside it every pixel is in place.
    for (std::int32_t y = 0; y < 20; ++y)
        for (std::int32_t x = 0; x < 24; ++x) {
            const std::int32_t u = x - 3, v = y - 2;
            if (u >= 1 && v >= 1 && u < 15 && v < 11) {
                EXPECT_EQ(canvas.At(x, y), GradientAt(u, v)) << x << "," << y;
            } else if (u < -1 || v < -1 || u > 16 || v > 12) {
                EXPECT_EQ(canvas.At(x, y), kBackground) << x << "," << y;
            }
        }
    ImageRelease(image);
}

TEST(SuperMeshDrawing, AWarpedFrameMovesThePicture) {
    ImageBuffer* image = MakeGradientImage(16, 16);
    // Frame 0 the regular 1 × 1 mesh, frame 1 the same moved 4 pixels right.
    const std::vector<float> frames = {0, 0, 16, 0, 0, 16, 16, 16, 4, 0, 20, 0, 4, 16, 20, 16};
    VSuperMesh mesh;
    ASSERT_TRUE(mesh.SetKeyFrames(16, 16, 1, 1, 2, frames, {}));
    mesh.Interpolate(256);
    EffectCanvas canvas(24, 16, kBackground);
    const ImageTransferParam transfer = PlainSpriteTransfer(image, 0, 0);
    mesh.Draw(canvas.Draw(), VSuperDrawSource{image, {0, 0}, &transfer});
    // The picture now starts at column 4, so column 2, which frame 0 would cover, keeps the
    // background.
    EXPECT_EQ(canvas.At(2, 8), kBackground);
    EXPECT_EQ(canvas.At(4 + 5, 8), GradientAt(5, 8));
    EXPECT_EQ(canvas.At(4 + 15, 3), GradientAt(15, 3));
    EXPECT_EQ(mesh.GetBounds().right, 21);
    ImageRelease(image);
}

}  // namespace
