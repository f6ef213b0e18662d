// The per-primitive functions the span routines step along rows and columns: the reciprocal depth
// q(x, y) (depth = K / q) and, for a textured plane, the numerators s and t of its texture
// coordinates (u = s r / q, v = t r / q), each kept at column 0 of the span list's first row with
// its steps per pixel and per row.
#pragma once
#include "render3d/context/render_context.h"

// From the texture frame (O, U, V): 0, or kTextureFrameDegenerate when O · (U × V) is 2^97 or more.
std::int32_t SetUpPerspectiveTexture(VRenderContext* ctx, const float* origin, const float* uAxis,
                                     const float* vAxis, std::int32_t firstRow);
// From the unit plane normal n and constant d (n·p + d = 0).
void SetUpDepthPlane(VRenderContext* ctx, const float* normal, float d, std::int32_t firstRow);
