// The span loops, generators, pixel writers and edge routine that drawing a prepared polygon runs.
// A loop walks the rows of the drawing state's span list; per row the generator fills the
// attribute buffer with each pixel's transparency, colour and depth, the writer composes them into
// the target row under the depth test, and the optional edge routine softens the span's two
// partially covered end pixels. Depth values are K / q, compared as their bit patterns.
#pragma once
#include "render3d/context/render_context.h"

// Loops (entry 21): 0 after drawing; the not-prepared routine answers kRenderNotPrepared.
std::int32_t RenderDrawNotPrepared(VRenderContext* ctx);
std::int32_t SpanLoopNone(VRenderContext* ctx);
std::int32_t SpanLoopDepthFPU(VRenderContext* ctx);          // test and write; with the edge routine
std::int32_t SpanLoopNoDepthFPU(VRenderContext* ctx);        // no depth buffer
std::int32_t SpanLoopDepthReadOnlyFPU(VRenderContext* ctx);  // tests a copy of each row: no depth written
std::int32_t SpanLoopFogFPU(VRenderContext* ctx);            // planes: distance fog before the writer

// Generators.
void SpanColorsFPU(VRenderContext* ctx, std::int32_t count);
void SpanTextureLitFPU(VRenderContext* ctx, std::int32_t count);    // clamped, no texel alpha, modulated
void SpanTextureCopyFPU(VRenderContext* ctx, std::int32_t count);   // clamped, texel alpha, texel as it is
void SpanTextureAlphaFPU(VRenderContext* ctx, std::int32_t count);  // clamped, texel alpha, modulated
void SpanTextureWrapFPU(VRenderContext* ctx, std::int32_t count);   // repeating, no texel alpha, modulated
void SpanTextureWrapAlphaFPU(VRenderContext* ctx, std::int32_t count);
void SpanTextureWrapLayerFPU(VRenderContext* ctx, std::int32_t count);  // repeating, plus the companion
// Bilinear filtering, modulated; texel alpha by the texture's alpha flag.
void SpanTextureBilinear(VRenderContext* ctx, std::int32_t count);
void SpanTextureBilinearWrap(VRenderContext* ctx, std::int32_t count);

// Writers.
void SpanWriteOpaque(VRenderContext* ctx);
void SpanWriteOpaqueNoDepth(VRenderContext* ctx);
void SpanWriteFaded(VRenderContext* ctx);
void SpanWriteAlphaTest(VRenderContext* ctx);
void SpanWriteAlphaTestFaded(VRenderContext* ctx);
void SpanWriteBlend(VRenderContext* ctx);
void SpanWriteBlendFaded(VRenderContext* ctx);

void SpanEdgeSmoothFPU(VRenderContext* ctx);

// The SSE form. Its loops correct each span's colour start by the left edge's fraction; kind 4
// draws every pixel without touching the depth buffer.
std::int32_t SpanLoopDepth(VRenderContext* ctx);
std::int32_t SpanLoopNoDepth(VRenderContext* ctx);
std::int32_t SpanLoopDepthReadOnly(VRenderContext* ctx);
std::int32_t SpanLoopNoDepthTest(VRenderContext* ctx);
std::int32_t SpanLoopFog(VRenderContext* ctx);
// The nearest clamped texture generator and a faded writer in one pass, with SSE2: without a
// depth buffer, and with the float depth test and write.
std::int32_t SpanLoopFadedTextureSSE2(VRenderContext* ctx);
std::int32_t SpanLoopFadedTextureDepthSSE2(VRenderContext* ctx);
// Depth at each pixel's centre.
void SpanColorsSSE(VRenderContext* ctx, std::int32_t count);
// The plain members (texel colour; T from texel alpha when the texture has the alpha flag), by
// bilinear (1) and repeating (2).
SpanGenerator SpanTexturePlainSSE(int form);
// Its nearest clamped member in double lanes, two columns at a time; chosen with SSE2.
void SpanTextureNearestSSE2(VRenderContext* ctx, std::int32_t count);
// The modulated members, by bilinear (1), repeating (2), texel alpha (4) and companion (8).
SpanGenerator SpanTextureLitSSE(int form);
void SpanWriteOpaqueSSE(VRenderContext* ctx);
void SpanWriteOpaqueNoDepthSSE(VRenderContext* ctx);
void SpanWriteAlphaTestSSE(VRenderContext* ctx);
void SpanWriteFadedSSE(VRenderContext* ctx);
void SpanWriteFadedNoDepthSSE(VRenderContext* ctx);
// The two faded writers in vector lanes, a pixel pair at a time; chosen with SSE2.
void SpanWriteFadedSSE2(VRenderContext* ctx);
void SpanWriteFadedNoDepthSSE2(VRenderContext* ctx);
void SpanWriteAlphaTestFadedSSE(VRenderContext* ctx);
void SpanWriteBlendSSE(VRenderContext* ctx);
void SpanWriteBlendNoDepthSSE(VRenderContext* ctx);
void SpanWriteBlendNoDepthWriteSSE(VRenderContext* ctx);
void SpanWriteBlendFadedSSE(VRenderContext* ctx);
void SpanEdgeSmoothSSE(VRenderContext* ctx);
