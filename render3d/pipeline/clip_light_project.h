// The middle of the pipeline: an entry clipped at the near plane, lit and projected (entry 13),
// the projection itself (entry 17), an entry's colours and transparency modulated (entry 14) and
// the screen bounds of entries (entry 15).
#pragma once
#include "render3d/context/render_context.h"

V3DPolygonEntry* RenderClipLightProject(VRenderContext* ctx, TZKStackHeap heap, V3DPolygonEntry* entry);
// x' = x f / z + cx, y' = y f / z + cy; positions 16 bytes apart, points (x, y) pairs.
std::int32_t RenderProjectVertices(VRenderContext* ctx, float* points, const float* positions,
                                   std::uint32_t count);
// The entry's transparency combined with a; the second colours scaled by m + 1 and the add colour
// added, where a colour pair (m, add) is given.
std::int32_t RenderModulateColors(VRenderContext* ctx, V3DPolygonEntry* entry, const std::uint32_t* colours,
                                  std::int32_t transparency);
// The screen rectangle covering the entries, 2 pixels wider on every side.
std::int32_t RenderGetScreenBounds(VRenderContext* ctx, ImageRect* out, V3DPolygonEntry* const* entries,
                                   std::uint32_t count);
