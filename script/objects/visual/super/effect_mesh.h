// The mesh of WaveCircle, Shimmer and MeshWarp: a source grid of image points, the warped grid
// they go to, MeshWarp's key frames, and the drawing of each cell as two mapped triangles.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "script/objects/visual/super/effect_drawing.h"

class VSuperMesh {
public:
    // Both grids regular over the image: cells of the size (16 when not above 0), as many columns
    // and rows as cover the image.
    void BuildRegular(std::int32_t width, std::int32_t height, std::int32_t cellSize);
    // The WaveCircle ripple at the degree: rings reaching frequency × degree / 256 cells from the
    // centre, pushing points outward by the shaking width (never the border inward).
    void ComputeRipple(std::int32_t degree, std::int32_t frequency, std::int32_t shakingWidth);
    // MeshWarp's mesh: columns × rows cells over the image, the key frames (frames × points pairs)
    // and the source grid (points pairs, or empty for the regular one). False, with nothing
    // changed, when a count is not above 0 or the arrays are shorter than the counts need.
    bool SetKeyFrames(std::int32_t width, std::int32_t height, std::int32_t columns, std::int32_t rows,
                      std::int32_t frames, std::span<const float> keyFrames,
                      std::span<const float> sourcePoints);
    // The warped grid between the key frames at the degree, then the bounds.
    void Interpolate(std::int32_t degree);
    void Clear();

    // Two triangles per cell from the source grid to the warped grid moved by the sprite's
    // transform, drawn at the transparency with the sprite's transfer flags.
    void Draw(ImageDrawContext* ctx, const VSuperDrawSource& source) const;

    bool IsEmpty() const { return source_.empty(); }
    std::int32_t GetPointsPerRow() const { return pointsPerRow_; }
    std::int32_t GetRowsOfPoints() const { return rowsOfPoints_; }
    std::int32_t GetFrameCount() const { return frameCount_; }
    const std::vector<float>& GetSourceGrid() const { return source_; }
    const std::vector<float>& GetWarpedGrid() const { return warped_; }
    const std::vector<float>& GetKeyFrames() const { return keyFrames_; }
    // The warped grid's bounds widened by a pixel, relative to the placed image.
    const ImageRect& GetBounds() const { return bounds_; }

private:
    void ComputeBounds();

    std::int32_t pointsPerRow_ = 0;
    std::int32_t rowsOfPoints_ = 0;
    float cellWidth_ = 0.0f;
    float cellHeight_ = 0.0f;
    std::vector<float> source_;  // x, y pairs row by row
    std::vector<float> warped_;
    std::int32_t frameCount_ = 0;
    std::vector<float> keyFrames_;  // frame after frame
    ImageRect bounds_{0, 0, -1, -1};
};

// Points of a mesh of columns × rows cells, or −1 when that passes the limit of a mesh.
std::int64_t MeshPointCount(std::int32_t columns, std::int32_t rows);
