// The choice of span routines for a prepared entry: generator, writer and edge routine in the
// context's span-routine words, and the loop kind (0 nothing, 1 depth tested and written, 2 no
// depth, 3 depth tested against a copy, not written, 4 no depth test), in the form the context was
// bound with.
#pragma once
#include "render3d/context/render_context.h"

std::int32_t SelectSpanRoutines(VRenderContext* ctx, const V3DPolygonEntry* entry);
// The loop of a kind in the context's form (kind 4, SSE only: every pixel drawn, no depth touched).
std::int32_t (*SpanLoopOfKind(const VRenderContext* ctx, std::int32_t kind))(VRenderContext*);
