/*
 * Keeps the context's settings and recomputes at once the values derived from them.
 * Render-function flags and ray-pass permissions meet in two words, a mask and a forced set of
 * surface flags, so a change to either input runs the same derivation. The environment matrix is
 * stored already inverted, and the projection centre combines the screen position with the 2D
 * origin. The pass rectangle is cut to the 2D clip as it stands at the call, so a clip set
 * afterwards does not change it.
 */
#include "render3d/context/render_context_state.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>

#include "foundation/system/processor.h"

const float* RenderGetScreenPosition(VRenderContext* ctx) {
    return ctx->screenPosition;
}

ImageDrawContext* RenderGetDrawContext(VRenderContext* ctx) {
    return &ctx->draw;
}

std::uint32_t RenderGetRenderFunctionFlags(VRenderContext* ctx) {
    return ctx->renderFunctionFlags;
}

// Double precision is dropped where the processor lacks SSE2. The mask starts with every bit set
// and loses what is not allowed; the forced set starts as flags & 0x74. With flags 0 and all three
// ray permissions granted, the mask loses only the bilinear bit and the forced set is 0.
std::int32_t RenderSetRenderFunctionFlags(VRenderContext* ctx, std::uint32_t flags) {
    if ((GetProcessorFlags() & kProcessorSSE2) == 0) flags &= ~kRenderDoublePrecision;
    ctx->renderFunctionFlags = flags;
    std::uint32_t forced = flags & kRenderForcedSurfaceFlags;
    std::uint32_t mask = ~0u;
    if ((flags & kRenderBilinear) == 0) mask &= ~kSurfaceBilinear;
    // Each ray feature needs the settings' permission, forced or the surface's own.
    const std::uint32_t allowed = ctx->raySettings.flags;
    const std::pair<std::uint32_t, std::uint32_t> features[] = {{kRayShadows, kSurfaceShadows},
                                                                {kRayReflections, kSurfaceReflects},
                                                                {kRayRefractions, kSurfaceSeeThrough}};
    for (const auto& [permission, feature] : features) {
        // A refused feature leaves both words, since clearing it from the mask alone would keep it
        // in the forced set. The stored flags still hold the request, so a later permission can
        // bring it back.
        if ((allowed & permission) != 0) continue;
        mask &= ~feature;
        forced &= ~feature;
    }
    ctx->forcedSurfaceFlags = forced;
    ctx->surfaceFlagMask = mask;
    return 0;
}

std::int32_t RenderSetZClipRange(VRenderContext* ctx, float nearZ, float farZ) {
    ctx->nearZ = nearZ;
    ctx->farZ = farZ;
    return 0;
}

// Only the texture pointers are kept, so the images must outlive their use through the context.
// The matrix is read as rows of four floats, the fourth ignored.
std::int32_t RenderSetEnvironmentMap(VRenderContext* ctx, const float* m,
                                     ImageBufferInfo* const (*textures)[2]) {
    for (int i = 0; i < 3; ++i) {
        ctx->environmentTextures[i][0] = textures[i][0];
        ctx->environmentTextures[i][1] = textures[i][1];
    }
    // The inverse's transpose: cofactors over the determinant, row by row, in double precision.
    const auto at = [m](int r, int c) { return double{m[4 * r + c]}; };
    // Each row is the cross product of the other two in cyclic order, so the cofactor signs are
    // already in place. For a diagonal of 2, 1, 1 the cofactors are 1, 2, 2 and det is 2, giving
    // 0.5, 1, 1.
    const double cof[3][3] = {
        {at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1), at(1, 2) * at(2, 0) - at(1, 0) * at(2, 2),
         at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0)},
        {at(2, 1) * at(0, 2) - at(2, 2) * at(0, 1), at(2, 2) * at(0, 0) - at(2, 0) * at(0, 2),
         at(2, 0) * at(0, 1) - at(2, 1) * at(0, 0)},
        {at(0, 1) * at(1, 2) - at(0, 2) * at(1, 1), at(0, 2) * at(1, 0) - at(0, 0) * at(1, 2),
         at(0, 0) * at(1, 1) - at(0, 1) * at(1, 0)},
    };
    const double det = at(0, 0) * cof[0][0] + at(0, 1) * cof[0][1] + at(0, 2) * cof[0][2];
    // A singular matrix has no inverse: the identity stands in, instead of infinities that would
    // reach every environment-mapped texel.
    if (!std::isnormal(det)) {
        // Infinite, NaN and subnormal determinants end here as well as zero. The textures stored
        // above stay in effect.
        std::fill(std::begin(ctx->environmentMatrix), std::end(ctx->environmentMatrix), 0.0f);
        ctx->environmentMatrix[0] = ctx->environmentMatrix[5] = ctx->environmentMatrix[10] = 1.0f;
        return 0;
    }
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) ctx->environmentMatrix[4 * r + c] = static_cast<float>(cof[r][c] / det);
        ctx->environmentMatrix[4 * r + 3] = 0;
    }
    return 0;
}

std::int32_t RenderSetRayPassSettings(VRenderContext* ctx, const VRayPassSettings* settings) {
    ctx->raySettings = *settings;
    ctx->shadowRangeReciprocal = 1.0f / settings->shadowRange;
    // The derived words depend on raySettings.flags, so the flags go through the setter again,
    // after the new settings are stored.
    return ctx->operations.setRenderFunctionFlags(ctx, ctx->renderFunctionFlags);
}

// A null rect selects the whole 2D clip, otherwise the pass is the overlap of the two.
std::int32_t RenderSetRayPassRect(VRenderContext* ctx, const ImageRect* rect) {
    ImageRect pass = ctx->draw.clip;
    if (rect != nullptr) {
        pass.left = std::max(pass.left, rect->left);
        pass.top = std::max(pass.top, rect->top);
        pass.right = std::min(pass.right, rect->right);
        pass.bottom = std::min(pass.bottom, rect->bottom);
    }
    ctx->passRect = pass;
    // Claims count from the top of the pass, not of the image: a pass over rows 10 to 19 resets
    // words 0 to 9. A pass whose bottom lies above its top resets none.
    if (ctx->rowClaims != nullptr)
        for (std::int32_t row = 0; row + pass.top <= pass.bottom; ++row)
            std::atomic_ref<std::uint32_t>(ctx->rowClaims[row]).store(0, std::memory_order_relaxed);
    return 0;
}

// Raises the flag and returns without waiting; the relaxed store orders no other memory.
std::int32_t RenderAbortRayPass(VRenderContext* ctx) {
    std::atomic_ref<std::uint32_t>(ctx->rayAbort).store(1, std::memory_order_relaxed);
    return 0;
}

std::int32_t RenderGetRayPassCount(VRenderContext* ctx, std::uint32_t* out) {
    *out = ctx->rayPassCount;
    return 0;
}

std::int32_t RenderBuildRayPlaneLists(VRenderContext*, TZKStackHeap, V3DPolygonEntry* const*, std::uint32_t,
                                      V3DPolygonEntry* const*, std::uint32_t, V3DPolygonEntry* const*,
                                      std::uint32_t) {
    return kRayPassUnavailable;
}

std::int32_t RenderRunRayPass(VRenderContext*, VRenderContext*) {
    return kRayPassUnavailable;
}

std::int32_t RenderDrawKeep(ImageDrawContext*) {
    return 0;
}

std::int32_t RenderDrawKeepTarget(ImageDrawContext*, ImageBufferInfo*, const ImageRect*, ImageBufferInfo*) {
    return 0;
}

// The origin must be stored first, because the update reads it. The owner is found by subtracting
// a member offset, so draw has to be the 2D context embedded in a render context.
std::int32_t RenderDrawSetOrigin(ImageDrawContext* draw, const ImagePoint* origin) {
    ImageDrawSetOrigin(draw, origin);
    UpdateProjectionCentre(RenderContextOf(draw));
    return 0;
}

// Must follow a change to either input. A screen position of (320, 240) with origin (10, -5) gives
// the centre (330, 235).
void UpdateProjectionCentre(VRenderContext* ctx) {
    ctx->projectionCentre[0] = ctx->screenPosition[0] + static_cast<float>(ctx->draw.origin.x);
    ctx->projectionCentre[1] = ctx->screenPosition[1] + static_cast<float>(ctx->draw.origin.y);
    ctx->screenDistance = ctx->screenPosition[2];
}
