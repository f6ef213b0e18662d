// The view transform of the render context (entries 7 and 8).
#pragma once
#include "render3d/context/render_context.h"

// Keeps M (scaled column by column by the scale vector, when one is given) and the translation
// (0 without one).
std::int32_t RenderSetViewMatrix(VRenderContext* ctx, const float* matrix, const float* translation,
                                 const float* scale);
// destination[i] = M·source[i] + T for 16-byte vectors; the fourth float becomes 0.
std::int32_t RenderTransformVertices(VRenderContext* ctx, float* destination, const float* source,
                                     std::uint32_t count);
