/*
 * Chooses the routines that draw a span: a generator for the pixel colours, a writer that puts
 * them into the target, and sometimes an edge routine. SelectSpanRoutines derives them from the
 * surface flags, the transparency and the texture state, so textures and targets must be described
 * first. It returns a kind, which SpanLoopOfKind turns into the loop that runs the routines. The
 * SSE form looks its writer up in a table, the FPU form decides by branches, and both calls must
 * see the same sseForm.
 */
#include "render3d/pipeline/span_select.h"

#include "foundation/system/processor.h"
#include "graphics/tone/tone_table.h"
#include "render3d/span/span_routines.h"

namespace {

constexpr std::int32_t kKindNone = 0;
constexpr std::int32_t kKindDepth = 1;
constexpr std::int32_t kKindNoDepth = 2;
constexpr std::int32_t kKindDepthReadOnly = 3;
// The SSE form's own kinds: every pixel drawn without the depth buffer (4), and the nearest
// clamped texture faded in one pass without (5) and with (6) the depth test.
constexpr std::int32_t kKindFadedTexture = 5;
constexpr std::int32_t kKindFadedTextureDepth = 6;

// Looks at the first colour of each vertex pair and ignores its top byte. When all are clear and
// the transparency is 0, the callers use an opaque writer for untextured polygons.
bool FirstColoursClear(const V3DPolygonEntry* entry) {
    for (std::uint32_t i = 0; i < entry->vertexCount; ++i)
        if ((entry->colours[2 * i] & 0x00FFFFFF) != 0) return false;
    return true;
}

// Compares whole words, so a first colour with anything in its top byte does not count as white,
// and the second colour has to be zero as well.
bool WhiteVertices(const V3DPolygonEntry* entry) {
    for (std::uint32_t i = 0; i < entry->vertexCount; ++i)
        if (entry->colours[2 * i] != 0x00FFFFFF || entry->colours[2 * i + 1] != 0) return false;
    return true;
}

// A writer is stored with the kind of loop it has to run in, because the same writer appears under
// several kinds.
struct WriterChoice {
    SpanWriter writer;
    std::int32_t kind;
};

// The SSE writers by index: alpha test (1), texel alpha (2), constant transparency (4), no Z buffer
// (8), depth read only (16).
constexpr WriterChoice kWritersSSE[24] = {
    {SpanWriteOpaqueSSE, 1},
    {SpanWriteOpaqueSSE, 1},
    {SpanWriteBlendSSE, 1},
    {SpanWriteAlphaTestSSE, 1},
    {SpanWriteFadedSSE, 1},
    {SpanWriteFadedSSE, 1},
    {SpanWriteBlendFadedSSE, 1},
    {SpanWriteAlphaTestFadedSSE, 1},
    {SpanWriteOpaqueNoDepthSSE, 2},
    {SpanWriteOpaqueNoDepthSSE, 2},
    {SpanWriteBlendNoDepthSSE, 2},
    {SpanWriteAlphaTestSSE, 4},
    {SpanWriteFadedNoDepthSSE, 2},
    {SpanWriteFadedNoDepthSSE, 2},
    {SpanWriteBlendFadedSSE, 4},
    {SpanWriteAlphaTestFadedSSE, 4},
    {SpanWriteOpaqueSSE, 3},
    {SpanWriteOpaqueSSE, 3},
    {SpanWriteBlendNoDepthWriteSSE, 1},
    {SpanWriteAlphaTestSSE, 3},
    {SpanWriteFadedSSE, 3},
    {SpanWriteFadedSSE, 3},
    {SpanWriteBlendFadedSSE, 3},
    {SpanWriteAlphaTestFadedSSE, 3},
};

std::int32_t SelectSSE(VRenderContext* ctx, const V3DPolygonEntry* entry, std::uint32_t flags,
                       std::int32_t t) {
    VDrawingState& state = ctx->drawing;
    VSpanRoutines& routines = ctx->spanRoutines;
    const bool depth = state.hasDepth;
    const bool smoothing = (ctx->renderFunctionFlags & kRenderEdgeSmoothing) != 0;
    // Needs a depth buffer, so 16 and 8 are never set together and the largest index is 16 + 7 =
    // 23, the end of the table.
    const int readOnly = depth && (flags & kSurfaceDepthReadOnly) != 0 ? 16 : 0;
    const int noDepth = depth ? 0 : 8;
    int index;
    bool edge;
    if ((flags & kSurfaceTextured) != 0) {
        const bool alpha = state.texture.alpha;
        // Bits: bilinear 1, wrap 2, texel alpha 4, companion 8. A wrapped bilinear texture with
        // alpha gives form 7.
        const int form = ((flags & kSurfaceBilinear) != 0 ? 1 : 0) | ((flags & kSurfaceWrap) != 0 ? 2 : 0) |
                         (alpha ? 4 : 0) | (state.companion.pixels != nullptr ? 8 : 0);
        routines.generator = (flags & kSurfaceLit) != 0 ? SpanTextureLitSSE(form) : SpanTexturePlainSSE(form);
        // An alpha-tested texture with alpha and no transparency gives 3, the alpha test writer
        // under kind 1; without a depth buffer it gives 11, the same writer under kind 4.
        index = ((flags & kSurfaceAlphaTest) != 0 ? 1 : 0) | (alpha ? 2 : 0) | (t > 0 ? 4 : 0) | noDepth |
                readOnly;
        edge = depth && smoothing && !alpha && t == 0 && readOnly == 0;
    } else {
        routines.generator = SpanColorsSSE;
        // Untextured polygons start as blended, with 2 for texel alpha and 4 added for any
        // transparency.
        index = (t != 0 ? 6 : 2) | noDepth | readOnly;
        edge = false;
        if (t == 0 && FirstColoursClear(entry)) {
            // Drops back to the opaque writer while keeping the depth bits: 10, blended without
            // depth, becomes 8.
            index &= ~6;
            edge = smoothing;
        }
    }
    routines.writer = kWritersSSE[index].writer;
    routines.edge = edge ? SpanEdgeSmoothSSE : nullptr;
    std::int32_t kind = kWritersSSE[index].kind;
    // The SSE2 replacements must come before the tests for the one-pass kinds, which compare
    // against the SSE2 writers.
    if ((GetProcessorFlags() & kProcessorSSE2) != 0) {
        if (routines.writer == SpanWriteFadedSSE) routines.writer = SpanWriteFadedSSE2;
        if (routines.writer == SpanWriteFadedNoDepthSSE) routines.writer = SpanWriteFadedNoDepthSSE2;
        // The one-pass loops stand for this exact pair of generator and writer, without an edge
        // routine. The kind is tested as well because the faded writer is also listed under kind
        // 3, which has to keep its read-only loop.
        if (routines.generator == SpanTextureNearestSSE2 && routines.edge == nullptr) {
            if (routines.writer == SpanWriteFadedNoDepthSSE2 && kind == kKindNoDepth)
                kind = kKindFadedTexture;
            if (routines.writer == SpanWriteFadedSSE2 && kind == kKindDepth) kind = kKindFadedTextureDepth;
        }
    }
    return kind;
}

}  // namespace

std::int32_t SelectSpanRoutines(VRenderContext* ctx, const V3DPolygonEntry* entry) {
    VDrawingState& state = ctx->drawing;
    VSpanRoutines& routines = ctx->spanRoutines;
    // Cleared first so that an edge routine of the previous primitive cannot remain, and so that
    // an invisible entry leaves none installed.
    routines = VSpanRoutines{};
    std::uint32_t flags = entry->surfaceFlags | (state.hasDepth ? 0 : kSurfaceNoDepth);
    // Without a depth buffer there is no copy of it to test against.
    if ((flags & kSurfaceNoDepth) != 0) flags &= ~kSurfaceDepthReadOnly;
    const std::int32_t t = entry->transparency;
    // The adjusted flags are stored, not the entry's own, so later readers see the missing depth
    // buffer too.
    state.surfaceFlags = flags;
    state.transparency = t;
    if (t >= kInvisible) return kKindNone;
    if (ctx->sseForm) return SelectSSE(ctx, entry, flags, t);
    if (t > 0) {
        // For t = 64 the two arguments are -64 and -192. They add up to -256 for any t, so the
        // shares of source and destination complement each other.
        ImageMakeToneTable(state.sourceWeight, -t, kToneScale);
        ImageMakeToneTable(state.destinationWeight, t - 256, kToneScale);
    }
    const bool smoothing = (ctx->renderFunctionFlags & kRenderEdgeSmoothing) != 0;
    std::int32_t kind = (flags & kSurfaceDepthReadOnly) != 0 ? kKindDepthReadOnly : kKindDepth;
    if ((flags & kSurfaceTextured) == 0) {
        routines.generator = SpanColorsFPU;
        if (t > 0) {
            routines.writer = SpanWriteBlendFaded;
        } else if (FirstColoursClear(entry)) {
            routines.writer = SpanWriteOpaque;
            if ((flags & kSurfaceNoDepth) != 0) {
                routines.writer = SpanWriteOpaqueNoDepth;
                kind = kKindNoDepth;
            } else if (smoothing) {
                routines.edge = SpanEdgeSmoothFPU;
            }
        } else {
            routines.writer = SpanWriteBlend;
        }
        return kind;
    }

    const bool alpha = state.texture.alpha;
    const bool opaqueEdges = smoothing && !alpha && t == 0;
    state.whiteVertices = WhiteVertices(entry);
    // Bilinear filtering is decided before alpha, companion and white vertices, which only affect
    // the choice among the unfiltered generators.
    if ((flags & kSurfaceBilinear) != 0) {
        routines.generator = (flags & kSurfaceWrap) != 0 ? SpanTextureBilinearWrap : SpanTextureBilinear;
    } else if ((flags & kSurfaceWrap) != 0) {
        routines.generator = alpha                               ? SpanTextureWrapAlphaFPU
                             : state.companion.pixels != nullptr ? SpanTextureWrapLayerFPU
                                                                 : SpanTextureWrapFPU;
    } else {
        // White vertices leave the texel unchanged by lighting, so the copying generator is taken
        // even when the texture has alpha.
        routines.generator = state.whiteVertices ? SpanTextureCopyFPU
                             : alpha             ? SpanTextureAlphaFPU
                                                 : SpanTextureLitFPU;
    }
    if (alpha) {
        const bool tested = (flags & kSurfaceAlphaTest) != 0;
        routines.writer = t > 0 ? (tested ? SpanWriteAlphaTestFaded : SpanWriteBlendFaded)
                                : (tested ? SpanWriteAlphaTest : SpanWriteBlend);
    } else if (t > 0) {
        routines.writer = SpanWriteFaded;
    } else if ((flags & kSurfaceNoDepth) != 0) {
        routines.writer = SpanWriteOpaqueNoDepth;
        // Only this opaque writer moves to the loop without depth. Faded and alpha writers keep
        // the depth kind, with the column buffer from DescribeTargets in place of a depth image.
        return kKindNoDepth;
    } else {
        routines.writer = SpanWriteOpaque;
    }
    // The copying generator, like the texel-alpha ones, draws without the edge routine.
    if (opaqueEdges && routines.generator != SpanTextureCopyFPU) routines.edge = SpanEdgeSmoothFPU;
    return kind;
}

// An unknown kind gives SpanLoopNone, so the returned pointer is never null. Kinds 4 to 6 exist
// only in the SSE form; in the FPU form they would draw nothing.
std::int32_t (*SpanLoopOfKind(const VRenderContext* ctx, std::int32_t kind))(VRenderContext*) {
    if (ctx->sseForm) {
        // The position in this array is the kind number, so its order must match the constants and
        // the kinds in kWritersSSE.
        constexpr std::int32_t (*kLoops[7])(VRenderContext*) = {SpanLoopNone,
                                                                SpanLoopDepth,
                                                                SpanLoopNoDepth,
                                                                SpanLoopDepthReadOnly,
                                                                SpanLoopNoDepthTest,
                                                                SpanLoopFadedTextureSSE2,
                                                                SpanLoopFadedTextureDepthSSE2};
        return kind >= 0 && kind < 7 ? kLoops[kind] : SpanLoopNone;
    }
    switch (kind) {
        case kKindDepth:
            return SpanLoopDepthFPU;
        case kKindNoDepth:
            return SpanLoopNoDepthFPU;
        case kKindDepthReadOnly:
            return SpanLoopDepthReadOnlyFPU;
        default:
            return SpanLoopNone;
    }
}
