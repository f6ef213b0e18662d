// The lighting model (entry 16): each vertex's colour pair scaled by the diffuse light of the
// ambient, directional and point lights, the specular light added, then fog and the surface's
// transparency applied, in integer arithmetic on a scale where 256 is full light.
#pragma once
#include "render3d/context/render_context.h"

// normals and positions 16 bytes apart; colours two words per vertex, rewritten in place (their
// alpha bytes kept). Nothing happens for a surface whose flags have no lighting bit.
std::int32_t RenderLightVertices(VRenderContext* ctx, const V3DSurfaceAttribute* surface,
                                 const float* normals, const float* positions, std::uint32_t* colours,
                                 std::uint32_t count);

// The SSE form, which the entry takes for a context bound with SSE; sideNormal (or null) replaces
// every vertex's normal in the side test.
void LightVerticesSSE(VRenderContext* ctx, const V3DSurfaceAttribute* surface, const float* normals,
                      const float* positions, std::uint32_t* colours, std::uint32_t count,
                      const float* sideNormal);
