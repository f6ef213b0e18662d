// The first stage of the pipeline (entries 12 and 24): one view-space primitive becomes a polygon
// entry in the caller's stack heap, with its plane, bounds and centroid, its effective surface
// flags and its texture or environment mapping; what cannot be seen gives null.
#pragma once
#include "render3d/context/render_context.h"

V3DPolygonEntry* RenderBuildPolygonList(VRenderContext* ctx, TZKStackHeap heap,
                                        const V3DRenderPrimitive* primitive);
// Without the ray lists this is entry 12 with list flags 6 (in neither list).
V3DPolygonEntry* RenderBuildRayPolygonList(VRenderContext* ctx, TZKStackHeap heap,
                                           const V3DRenderPrimitive* primitive, std::uint32_t* listFlags);
// (surface flags & mask) | forced, the lighting byte cleared when the surface's own is 0.
std::uint32_t EffectiveSurfaceFlags(const VRenderContext* ctx, const V3DSurfaceAttribute* surface);
