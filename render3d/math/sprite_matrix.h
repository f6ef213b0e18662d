// The 2D routines beside the vector-math table: a sprite's 2D matrix from units and angles, a sine
// and cosine pair, the affine map through three point pairs and the transformation of 2D points.
// A 2D matrix is (a, b, c, d): the point (u, v) maps to (a u + c v, b u + d v), plus an offset
// where one is given. Each routine takes its SSE path or its plain path on every call, by the
// processor flags.
#pragma once
#include <cstdint>

constexpr std::uint32_t kSpriteMatrixRadians = 0x01;  // the angles are in radians, else degrees

// matrix: four floats out. destination: two int32, moved so that the centre (two int32, or null)
// lands on it. The x axis has the horizontal unit at the revolve angle, the y axis the vertical unit
// at the revolve angle plus the crossing angle. 0.
std::int32_t MakeSpriteMatrix(float* matrix, std::int32_t* destination, const std::int32_t* centre,
                              float horizontalUnit, float verticalUnit, float revolveAngle,
                              float crossingAngle, std::uint32_t flags);
// out = (cosine, sine) of the angle in radians.
void SinCos(float* out, float angle);
// The single-precision series of the SSE path: out = (cosine, sine).
void SinCosSSE(float* out, float angle);
// The matrix and the offset (two floats) that map the three source points (x, y pairs) onto the
// three destination points: 0, or 1 when the source points are degenerate (nothing written).
std::int32_t MakeAffineMatrixFromPoints(float* matrix, float* offset, const float* destination,
                                        const float* source);
// destination[i] = (a x + c y + ox, b x + d y + oy) for count points. 0.
std::int32_t TransformPoints2D(const float* matrix, const float* offset, float* destination,
                               const float* source, std::uint32_t count);
