// The render context's entries that keep settings: screen position, the 2D context, the
// render-function flags with the surface-flag mask they derive, the depth range, the environment
// map, the ray-pass settings and pass rectangle, and the 2D entries the context takes over.
#pragma once
#include "render3d/context/render_context.h"

const float* RenderGetScreenPosition(VRenderContext* ctx);
ImageDrawContext* RenderGetDrawContext(VRenderContext* ctx);
std::uint32_t RenderGetRenderFunctionFlags(VRenderContext* ctx);
std::int32_t RenderSetRenderFunctionFlags(VRenderContext* ctx, std::uint32_t flags);
std::int32_t RenderSetZClipRange(VRenderContext* ctx, float nearZ, float farZ);
// Keeps the texture pairs and the transpose of the matrix's inverse.
std::int32_t RenderSetEnvironmentMap(VRenderContext* ctx, const float* matrix,
                                     ImageBufferInfo* const (*textures)[2]);
std::int32_t RenderSetRayPassSettings(VRenderContext* ctx, const VRayPassSettings* settings);
std::int32_t RenderSetRayPassRect(VRenderContext* ctx, const ImageRect* rect);
std::int32_t RenderAbortRayPass(VRenderContext* ctx);
std::int32_t RenderGetRayPassCount(VRenderContext* ctx, std::uint32_t* out);
// The ray pass and its lists need the ray lighting core, which this renderer does not have: both
// answer kRayPassUnavailable, as a processor without SSE does.
std::int32_t RenderBuildRayPlaneLists(VRenderContext* ctx, TZKStackHeap heap,
                                      V3DPolygonEntry* const* shadowing, std::uint32_t shadowingCount,
                                      V3DPolygonEntry* const* reflecting, std::uint32_t reflectingCount,
                                      V3DPolygonEntry* const* global, std::uint32_t globalCount);
std::int32_t RenderRunRayPass(VRenderContext* ctx, VRenderContext* source);

// The 2D context's destroy and set-target do nothing (the render context owns both); its
// set-origin also moves the projection centre.
std::int32_t RenderDrawKeep(ImageDrawContext* draw);
std::int32_t RenderDrawKeepTarget(ImageDrawContext* draw, ImageBufferInfo* target, const ImageRect* clip,
                                  ImageBufferInfo* mask);
std::int32_t RenderDrawSetOrigin(ImageDrawContext* draw, const ImagePoint* origin);
// Projection centre = screen position + origin.
void UpdateProjectionCentre(VRenderContext* ctx);
