#include "render3d/pipeline/span_select.h"

#include "graphics/tone/tone_table.h"
#include "render3d/span/span_routines.h"

namespace {

constexpr std::int32_t kKindNone = 0;
constexpr std::int32_t kKindDepth = 1;
constexpr std::int32_t kKindNoDepth = 2;
constexpr std::int32_t kKindDepthReadOnly = 3;

bool FirstColoursClear(const V3DPolygonEntry* entry) {
    for (std::uint32_t i = 0; i < entry->vertexCount; ++i)
        if ((entry->colours[2 * i] & 0x00FFFFFF) != 0) return false;
    return true;
}

bool WhiteVertices(const V3DPolygonEntry* entry) {
    for (std::uint32_t i = 0; i < entry->vertexCount; ++i)
        if (entry->colours[2 * i] != 0x00FFFFFF || entry->colours[2 * i + 1] != 0) return false;
    return true;
}

}  // namespace

std::int32_t SelectSpanRoutines(VRenderContext* ctx, const V3DPolygonEntry* entry) {
    VDrawingState& state = ctx->drawing;
    VSpanRoutines& routines = ctx->spanRoutines;
    routines = VSpanRoutines{};
    std::uint32_t flags = entry->surfaceFlags | (state.hasDepth ? 0 : kSurfaceNoDepth);
    // Without a depth buffer there is no copy of it to test against.
    if ((flags & kSurfaceNoDepth) != 0) flags &= ~kSurfaceDepthReadOnly;
    const std::int32_t t = entry->transparency;
    state.surfaceFlags = flags;
    state.transparency = t;
    if (t >= kInvisible) return kKindNone;
    if (t > 0) {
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
    if ((flags & kSurfaceBilinear) != 0) {
        routines.generator = (flags & kSurfaceWrap) != 0 ? SpanTextureBilinearWrap : SpanTextureBilinear;
    } else if ((flags & kSurfaceWrap) != 0) {
        routines.generator = alpha                               ? SpanTextureWrapAlphaFPU
                             : state.companion.pixels != nullptr ? SpanTextureWrapLayerFPU
                                                                 : SpanTextureWrapFPU;
    } else {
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
        return kKindNoDepth;
    } else {
        routines.writer = SpanWriteOpaque;
    }
    // The copying generator, like the texel-alpha ones, draws without the edge routine.
    if (opaqueEdges && routines.generator != SpanTextureCopyFPU) routines.edge = SpanEdgeSmoothFPU;
    return kind;
}

std::int32_t (*SpanLoopOfKind(std::int32_t kind))(VRenderContext*) {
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
