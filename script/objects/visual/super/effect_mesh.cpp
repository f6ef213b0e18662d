/*
 * Bends an image by moving the points of a grid and drawing each cell as two affine triangles.
 * BuildRegular or SetKeyFrames lays out the grids first; ComputeRipple or Interpolate then
 * rewrites the warped grid for a degree, and Draw maps the source grid onto it. Both grids hold x,
 * y pairs row by row and have equal length. The bounds are recomputed after each change to the
 * warped grid.
 */
#include "script/objects/visual/super/effect_mesh.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

#include "render3d/math/sprite_matrix.h"

namespace {

constexpr double kPi = 3.14159265;
constexpr std::int32_t kDefaultCell = 16;
// Far more points than any image has pixels; keeps every index and byte count inside 32 bits.
constexpr std::int64_t kMeshPointLimit = std::int64_t{1} << 24;

}  // namespace

std::int64_t MeshPointCount(std::int32_t columns, std::int32_t rows) {
    // A row of n cells has n + 1 points. 4095 × 4095 cells give exactly 2^24 points and pass; one
    // more column gives -1.
    if (columns <= 0 || rows <= 0) return -1;
    const std::int64_t points = (std::int64_t{columns} + 1) * (std::int64_t{rows} + 1);
    return points <= kMeshPointLimit ? points : -1;
}

void VSuperMesh::Clear() {
    pointsPerRow_ = rowsOfPoints_ = frameCount_ = 0;
    source_.clear();
    warped_.clear();
    keyFrames_.clear();
    // The edges are inclusive, so a right edge of -1 beside a left edge of 0 means empty.
    bounds_ = ImageRect{0, 0, -1, -1};
}

void VSuperMesh::BuildRegular(std::int32_t width, std::int32_t height, std::int32_t cellSize) {
    Clear();
    if (width <= 0 || height <= 0) return;
    const std::int32_t s = cellSize > 0 ? cellSize : kDefaultCell;
    // Rounds up, then the cells shrink to fit: a width of 100 with cells of 16 gives 7 columns of
    // about 14.29 pixels, so the last point lies on the image edge.
    const std::int32_t columns = (width + s - 1) / s, rows = (height + s - 1) / s;
    pointsPerRow_ = columns + 1;
    rowsOfPoints_ = rows + 1;
    cellWidth_ = static_cast<float>(width) / static_cast<float>(columns);
    cellHeight_ = static_cast<float>(height) / static_cast<float>(rows);
    source_.resize(2 * static_cast<std::size_t>(pointsPerRow_) * rowsOfPoints_);
    for (std::int32_t i = 0; i < rowsOfPoints_; ++i)
        for (std::int32_t j = 0; j < pointsPerRow_; ++j) {
            float* p = &source_[2 * (static_cast<std::size_t>(i) * pointsPerRow_ + j)];
            p[0] = static_cast<float>(j) * cellWidth_;
            p[1] = static_cast<float>(i) * cellHeight_;
        }
    warped_ = source_;
    ComputeBounds();
}

void VSuperMesh::ComputeRipple(std::int32_t degree, std::int32_t frequency, std::int32_t shakingWidth) {
    if (source_.empty()) return;
    // Measured in cells, not pixels: degree 128 with frequency 10 reaches 5 cells.
    const double reach = degree / 256.0 * frequency;
    const double middleX = (pointsPerRow_ - 1) / 2.0, middleY = (rowsOfPoints_ - 1) / 2.0;
    for (std::int32_t i = 0; i < rowsOfPoints_; ++i)
        for (std::int32_t j = 0; j < pointsPerRow_; ++j) {
            const std::size_t at = 2 * (static_cast<std::size_t>(i) * pointsPerRow_ + j);
            // Starts again from the source grid, so repeated calls do not add up and points
            // outside the ripple return to rest.
            warped_[at] = source_[at];
            warped_[at + 1] = source_[at + 1];
            const double l = j - middleX, m = i - middleY;
            const double t = std::sqrt(l * l + m * m);
            // The centre has no direction to move in and would divide by zero below; points past
            // the reach are not touched yet.
            if (t == 0.0 || t > reach) continue;
            // One wave spans 8 cells. With a reach of 5, a point 3 cells out gets sin(π/2), about
            // 1, and moves by the full shakingWidth.
            double u = std::sin((reach - t) * kPi / 4);
            const bool border = i == 0 || j == 0 || i == rowsOfPoints_ - 1 || j == pointsPerRow_ - 1;
            // A negative u pulls points towards the centre, which would draw the image's edge
            // inward, so border points stay put instead.
            if (u < 0 && border) u = 0;
            warped_[at] = static_cast<float>(source_[at] + l / t * shakingWidth * u);
            warped_[at + 1] = static_cast<float>(source_[at + 1] + m / t * shakingWidth * u);
        }
    ComputeBounds();
}

bool VSuperMesh::SetKeyFrames(std::int32_t width, std::int32_t height, std::int32_t columns,
                              std::int32_t rows, std::int32_t frames, std::span<const float> keyFrames,
                              std::span<const float> sourcePoints) {
    const std::int64_t points = MeshPointCount(columns, rows);
    if (points < 0 || frames <= 0) return false;
    // Both products in 64 bits (points are bounded), checked against what was given before
    // anything is allocated.
    const std::int64_t frameValues = points * 2 * frames;
    // cmp_less compares the unsigned size with the signed count by value. These checks come before
    // Clear, so a refused call keeps the old mesh.
    if (std::cmp_less(keyFrames.size(), frameValues)) return false;
    if (!sourcePoints.empty() && std::cmp_less(sourcePoints.size(), points * 2)) return false;
    Clear();
    pointsPerRow_ = columns + 1;
    rowsOfPoints_ = rows + 1;
    cellWidth_ = static_cast<float>(width) / static_cast<float>(columns);
    cellHeight_ = static_cast<float>(height) / static_cast<float>(rows);
    if (!sourcePoints.empty()) {
        source_.assign(sourcePoints.begin(), sourcePoints.begin() + points * 2);
    } else {
        source_.resize(static_cast<std::size_t>(points) * 2);
        for (std::int32_t i = 0; i < rowsOfPoints_; ++i)
            for (std::int32_t j = 0; j < pointsPerRow_; ++j) {
                float* p = &source_[2 * (static_cast<std::size_t>(i) * pointsPerRow_ + j)];
                p[0] = static_cast<float>(j) * cellWidth_;
                p[1] = static_cast<float>(i) * cellHeight_;
            }
    }
    frameCount_ = frames;
    keyFrames_.assign(keyFrames.begin(), keyFrames.begin() + frameValues);
    // The first key frame is shown until Interpolate is called.
    warped_.assign(keyFrames_.begin(), keyFrames_.begin() + points * 2);
    ComputeBounds();
    return true;
}

void VSuperMesh::Interpolate(std::int32_t degree) {
    const std::int32_t c = frameCount_;
    // A single key frame has nothing to blend with, and a regular mesh has a frame count of 0;
    // both keep their warped grid.
    if (c < 2 || warped_.empty()) return;
    const std::size_t values = warped_.size();
    assert(keyFrames_.size() == values * static_cast<std::size_t>(c));
    // q is the degrees per step and e the frame to start from. With 5 frames q is 64, so degree
    // 100 gives e = 1 and f = 36 / 64 = 0.5625. As q is rounded down, f can pass 1 and is capped:
    // 7 frames at degree 255 give 45 / 42.
    const std::uint32_t q = 256u / static_cast<std::uint32_t>(c - 1);
    const std::uint32_t e = static_cast<std::uint32_t>(degree) * static_cast<std::uint32_t>(c - 1) / 256u;
    if (e < static_cast<std::uint32_t>(c - 1)) {
        // Past 257 frames a step is below one degree unit: each degree then shows its frame.
        const double f = q == 0 ? 0.0 : std::min(1.0, (degree - static_cast<double>(q) * e) / q);
        const float* from = &keyFrames_[values * e];
        const float* to = from + values;
        for (std::size_t k = 0; k < values; ++k)
            warped_[k] = static_cast<float>(from[k] + (to[k] - from[k]) * f);
    } else {
        // Degree 256 makes e equal to c - 1, which has no following frame to blend with, so the
        // last one is copied whole.
        std::copy_n(&keyFrames_[values * static_cast<std::size_t>(c - 1)], values, warped_.begin());
    }
    ComputeBounds();
}

void VSuperMesh::ComputeBounds() {
    // The limits start reversed so that points within ±32767 replace them.
    float minX = 32767.0f, minY = 32767.0f, maxX = -32767.0f, maxY = -32767.0f;
    for (std::size_t k = 0; k + 1 < warped_.size(); k += 2) {
        minX = std::min(minX, warped_[k]);
        maxX = std::max(maxX, warped_[k]);
        minY = std::min(minY, warped_[k + 1]);
        maxY = std::max(maxY, warped_[k + 1]);
    }
    // Rounding to nearest can move an edge inward by up to half a pixel; the extra pixel covers
    // that.
    bounds_ = ImageRect{
        static_cast<std::int32_t>(std::lrint(minX)) - 1, static_cast<std::int32_t>(std::lrint(minY)) - 1,
        static_cast<std::int32_t>(std::lrint(maxX)) + 1, static_cast<std::int32_t>(std::lrint(maxY)) + 1};
}

void VSuperMesh::Draw(ImageDrawContext* ctx, const VSuperDrawSource& source) const {
    if (source.image == nullptr || warped_.empty()) return;
    const ImageTransferParam& sprite = *source.transfer;
    if (sprite.transparency >= 256) return;
    const float identity[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    const float* transform = sprite.matrix != nullptr ? sprite.matrix : identity;
    const bool fixed = (sprite.flags & kTransferFixed) != 0;
    // Fixed positions are 16.16 numbers: 98304 becomes 1.5.
    const float position[2] = {
        fixed ? static_cast<float>(sprite.x) / 65536.0f : static_cast<float>(sprite.x),
        fixed ? static_cast<float>(sprite.y) / 65536.0f : static_cast<float>(sprite.y)};
    ImageTransferParam param = sprite;
    // Each triangle's matrix already includes the sprite's transform, and its offset is passed as
    // 16.16, whatever form the sprite's own position had.
    param.flags = (sprite.flags & ~kTransferTransformed) | kTransferFixed | kTransferPoints;
    param.source = source.image;
    param.sourceRect = nullptr;
    param.pointCount = 3;
    const auto point = [this](const std::vector<float>& grid, std::int32_t i, std::int32_t j, float* out) {
        const std::size_t at = 2 * (static_cast<std::size_t>(i) * pointsPerRow_ + j);
        out[0] = grid[at];
        out[1] = grid[at + 1];
    };
    for (std::int32_t i = 0; i + 1 < rowsOfPoints_; ++i)
        for (std::int32_t j = 0; j + 1 < pointsPerRow_; ++j)
            for (std::int32_t half = 0; half < 2; ++half) {
                // The halves share the diagonal from (i, j + 1) to (i + 1, j); the first adds the
                // corner (i, j), the second (i + 1, j + 1).
                const std::int32_t corner[3][2] = {
                    {half == 0 ? i : i + 1, half == 0 ? j : j + 1}, {i, j + 1}, {i + 1, j}};
                float from[6], warped[6], to[6];
                for (std::int32_t k = 0; k < 3; ++k) {
                    point(source_, corner[k][0], corner[k][1], from + 2 * k);
                    point(warped_, corner[k][0], corner[k][1], warped + 2 * k);
                }
                // Only the warped points are transformed, so the map below leads straight from
                // image coordinates to target coordinates.
                TransformPoints2D(transform, position, to, warped, 3);
                float map[4], offset[2];
                // A triangle for which no map can be made is left out and the others are still
                // drawn.
                if (MakeAffineMatrixFromPoints(map, offset, to, from) != 0) continue;
                // The block points at arrays local to this pass, so prepare and transfer must both
                // run before it ends.
                param.matrix = map;
                param.x = static_cast<std::int32_t>(std::lrint(offset[0] * 65536.0));
                param.y = static_cast<std::int32_t>(std::lrint(offset[1] * 65536.0));
                param.points = to;
                if (ctx->operations.prepareTransfer(ctx, &param) == kDrawDone) ctx->operations.transfer(ctx);
            }
}
