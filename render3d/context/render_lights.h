// The render context's light tables: the ambient sum, the directional and point lights and the
// fog, rebuilt from 32-byte light records (entry 11) in view space.
#pragma once
#include "render3d/context/render_context.h"

std::int32_t RenderSetLightEntries(VRenderContext* ctx, std::uint32_t ignored, std::uint32_t count,
                                   const VLightRecord* lights);
// Drops the directional and point tables (freeing them unless they are another context's).
void ReleaseLightTables(VRenderContext* ctx);
