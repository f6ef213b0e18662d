// Depth ordering of finished entries for painting (entry 18): opaque entries to the front and
// transparent ones to the back, each part sorted farthest first when its sort flag asks for it,
// and the faces of every mesh in a sorted part ordered by their average depth.
#pragma once
#include "render3d/context/render_context.h"

constexpr std::uint32_t kSortTransparent = 0x01;
constexpr std::uint32_t kSortOpaque = 0x02;

std::int32_t RenderPreparePolygons(VRenderContext* ctx, V3DPolygonEntry** entries, std::uint32_t count,
                                   std::uint32_t sortFlags);
// Whether an entry lets what lies behind it show through.
bool ClassifyPolygonEntry(const V3DPolygonEntry* entry);
