// Making, binding, copying and destroying render contexts, and filling their operation tables.
#pragma once
#include "render3d/context/render_context.h"

// A new context without a target on a private heap under the image global heap, or null when
// memory is exhausted.
VRenderContext* CreateRenderContext();
// Entry 0: the context and everything it holds go with its heaps.
std::int32_t RenderDestroy(VRenderContext* ctx);
// Entry 1: binds target, clip and Z buffer (in the 2D context too), re-selects the operations,
// sets the screen position (given, else the target's centre at a distance of its width), drops
// the lights, environment textures and ray lists, and sizes the per-column and per-row buffers
// for the target. Always 0; a target the 2D context refuses leaves nothing to draw on.
std::int32_t RenderSetTarget(VRenderContext* ctx, ImageBufferInfo* target, const ImageRect* clip,
                             ImageBufferInfo* depth, const float* screenPosition);
// Entry 2: the destination becomes the source for the source clip ∩ rect, sharing its light
// tables. 1 when that is empty (the clip then has right = left or bottom = top).
std::int32_t RenderCopyWithClipRect(VRenderContext* destination, VRenderContext* source,
                                    const ImageRect* rect);
