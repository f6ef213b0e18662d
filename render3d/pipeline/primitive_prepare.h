// The last stage of the pipeline: one entry prepared for drawing (entry 19), its drawing routine
// installed as entry 21; and the one-call path for a single free polygon (entry 20).
#pragma once
#include "render3d/context/render_context.h"

// 0 when entry 21 draws the entry, and also when nothing is to be drawn (entry 21 then draws
// nothing); kPrimitiveNoTexture for an image primitive without a texture (entry 21 then answers
// kRenderNotPrepared); an image primitive's 2D transfer preparation result otherwise.
std::int32_t RenderPreparePrimitive(VRenderContext* ctx, V3DPolygonEntry* entry);
// Builds, clips, projects and prepares the polygon of the record as entry 19 does.
std::int32_t RenderPreparePolygon(VRenderContext* ctx, const VPolygonParam* param);
