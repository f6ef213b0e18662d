#include "render3d/pipeline/clip_light_project.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/system/processor.h"
#include "render3d/math/vector_math_routines.h"
#include "render3d/math/vector_math_shared.h"
#include "render3d/pipeline/near_clip.h"
#include "render3d/pipeline/stack_arrays.h"
#include "render3d/pipeline/vertex_lighting.h"

namespace {

constexpr float kHorizonLimit = 0x1p-16f;
constexpr std::uint32_t kNoSurfacePair[2] = {0x00FFFFFF, 0};

// Clipped at the near plane into new arrays in the stack heap.
bool ClipNear(VRenderContext* ctx, TZKStackHeap heap, V3DPolygonEntry* entry) {
    const std::uint32_t n = entry->vertexCount;
    if (!CrossesNear(ctx->nearZ, n, entry->positions)) return true;
    auto* positions = StackArray<float>(heap, 8 * n);
    auto* normals = entry->normals != nullptr ? StackArray<float>(heap, 8 * n) : nullptr;
    auto* colours = StackArray<std::uint32_t>(heap, 4 * n);
    if (positions == nullptr || colours == nullptr || (entry->normals != nullptr && normals == nullptr))
        return false;
    entry->vertexCount = ClipPolygonNear(ctx->nearZ, n, entry->positions, entry->normals, entry->colours,
                                         positions, normals, colours, ctx->sseForm);
    entry->positions = positions;
    entry->normals = normals;
    entry->colours = colours;
    return entry->vertexCount >= 3;
}

bool OutsideClip(const ImageRect& clip, const float* points, std::uint32_t count) {
    float left = points[0], right = points[0], top = points[1], bottom = points[1];
    for (std::uint32_t i = 1; i < count; ++i) {
        left = std::min(left, points[2 * i]);
        right = std::max(right, points[2 * i]);
        top = std::min(top, points[2 * i + 1]);
        bottom = std::max(bottom, points[2 * i + 1]);
    }
    return right <= clip.left || bottom <= clip.top || left > clip.right || top > clip.bottom;
}

// The visible part of an infinite plane: the clip rectangle cut at the plane's horizon, the screen
// line along which view rays run parallel to the plane.
bool ProjectPlane(VRenderContext* ctx, TZKStackHeap heap, V3DPolygonEntry* entry) {
    const float* n = entry->normal;
    const float d = entry->d;
    const float cx = ctx->projectionCentre[0];
    const float cy = ctx->projectionCentre[1];
    const float f = ctx->screenDistance;
    const ImageRect& clip = ctx->draw.clip;
    // The quad covers whole pixels: its far edges lie past the last column and row.
    const float left = static_cast<float>(clip.left);
    const float top = static_cast<float>(clip.top);
    const float right = static_cast<float>(clip.right + 1);
    const float bottom = static_cast<float>(clip.bottom + 1);
    float quad[8] = {left, top, right, top, right, bottom, left, bottom};
    const auto differ = [](float a, float b) { return std::signbit(a) != std::signbit(b); };
    if (std::fabs(n[1]) >= kHorizonLimit) {
        const auto horizon = [&](float x) {
            return static_cast<float>(RoundFloatToInt(cy - (n[0] * (x - cx) + n[2] * f) / n[1]));
        };
        const float yLeft = horizon(left);
        const float yRight = horizon(right);
        if (differ(d, n[1])) {  // below the horizon
            if (yLeft > bottom && yRight > bottom) return false;
            if (yLeft > top || yRight > top) {
                quad[1] = yLeft;
                quad[3] = yRight;
            }
        } else {
            if (yLeft < top && yRight < top) return false;
            if (yLeft < bottom || yRight < bottom) {
                quad[5] = yRight;
                quad[7] = yLeft;
            }
        }
    } else if (std::fabs(n[0]) >= kHorizonLimit) {
        const float x = static_cast<float>(RoundFloatToInt(cx - (n[2] / n[0]) * f));
        if (differ(d, n[0])) {
            if (x > right) return false;
            quad[0] = quad[6] = x;
        } else {
            if (x < left) return false;
            quad[2] = quad[4] = x;
        }
    } else if (!differ(d, n[2])) {
        return false;
    }
    entry->screenCount = 4;
    entry->screenPoints = StackArray<float>(heap, 8);
    entry->colours = StackArray<std::uint32_t>(heap, 8);
    if (entry->screenPoints == nullptr || entry->colours == nullptr) return false;
    std::memcpy(entry->screenPoints, quad, sizeof quad);
    const std::uint32_t* pair = entry->surface != nullptr ? entry->surface->colours : kNoSurfacePair;
    for (int i = 0; i < 4; ++i) {
        entry->colours[2 * i] = pair[0];
        entry->colours[2 * i + 1] = pair[1];
    }
    return true;
}

}  // namespace

std::int32_t RenderProjectVertices(VRenderContext* ctx, float* points, const float* positions,
                                   std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        const float* p = positions + 4 * i;
        const float e = ctx->screenDistance / p[2];
        points[2 * i] = p[0] * e + ctx->projectionCentre[0];
        points[2 * i + 1] = p[1] * e + ctx->projectionCentre[1];
    }
    return 0;
}

V3DPolygonEntry* RenderClipLightProject(VRenderContext* ctx, TZKStackHeap heap, V3DPolygonEntry* entry) {
    // Entries that ask for per-pixel lighting are lit here too: this renderer has no per-pixel
    // lighting, and lit vertices stand closest to it.
    const auto light = [ctx, entry] {
        ctx->operations.lightVertices(ctx, entry->surface, entry->normals, entry->positions, entry->colours,
                                      entry->vertexCount);
    };
    if ((entry->kind & kPrimitiveMesh) != 0) {
        entry->screenCount = entry->vertexCount;
        if (entry->normals != nullptr) light();
        return entry;
    }
    if (entry->kind == kPrimitiveImage) {
        const float z = entry->centroid[2];
        if (!(z >= ctx->nearZ && z <= ctx->farZ)) return nullptr;
        float position[4] = {entry->centroid[0], entry->centroid[1], z, 0};
        ctx->operations.projectVertices(ctx, entry->screenPosition, position, 1);
        return entry;
    }
    if (entry->kind == kPrimitivePlane) return ProjectPlane(ctx, heap, entry) ? entry : nullptr;
    if (entry->centroid[2] > ctx->farZ || entry->vertexCount < 3) return nullptr;
    if (!ClipNear(ctx, heap, entry)) return nullptr;
    // The plain form lights before it projects; the SSE form projects first and drops an entry
    // whose projection lies wholly outside the clip before lighting it.
    if (!ctx->sseForm && entry->normals != nullptr) light();
    entry->screenCount = entry->vertexCount;
    entry->screenPoints = StackArray<float>(heap, 2 * entry->vertexCount);
    if (entry->screenPoints == nullptr) return nullptr;
    ctx->operations.projectVertices(ctx, entry->screenPoints, entry->positions, entry->vertexCount);
    if (ctx->sseForm) {
        if (OutsideClip(ctx->draw.clip, entry->screenPoints, entry->screenCount)) return nullptr;
        if (entry->normals != nullptr) light();
    }
    return entry;
}

std::int32_t RenderModulateColors(VRenderContext* ctx, V3DPolygonEntry* entry, const std::uint32_t* colours,
                                  std::int32_t transparency) {
    const std::int32_t kept = std::max(256 - entry->transparency, 0) * std::max(256 - transparency, 0);
    entry->transparency = 256 - ((kept + 128) >> 8);
    if (entry->kind == kPrimitiveImage || colours == nullptr || entry->colours == nullptr) return 0;
    const std::uint32_t factor = colours[0];
    const std::uint32_t added = colours[1];
    // The SSE form also scales the fourth bytes, and the first colours of a textured entry.
    const bool sse = ctx->sseForm;
    for (std::uint32_t i = 0; i < entry->vertexCount; ++i) {
        if (sse && (entry->kind & kPrimitiveTexture) != 0) {
            std::uint32_t& first = entry->colours[2 * i];
            std::uint32_t scaled = 0;
            for (int c = 0; c < 4; ++c)
                scaled |= ((((first >> (8 * c)) & 0xFF) * (((factor >> (8 * c)) & 0xFF) + 1)) >> 8)
                          << (8 * c);
            first = scaled;
        }
        std::uint32_t& second = entry->colours[2 * i + 1];
        std::uint32_t out = sse ? 0 : second & 0xFF000000u;
        for (int c = 0; c < (sse ? 4 : 3); ++c) {
            const std::uint32_t m = (factor >> (8 * c)) & 0xFF;
            const std::uint32_t value = (second >> (8 * c)) & 0xFF;
            const std::uint32_t add = (added >> (8 * c)) & 0xFF;
            out |= std::min<std::uint32_t>(255, ((value * (m + 1)) >> 8) + add) << (8 * c);
        }
        second = out;
    }
    return 0;
}

std::int32_t RenderGetScreenBounds(VRenderContext* ctx, ImageRect* out, V3DPolygonEntry* const* entries,
                                   std::uint32_t count) {
    const ImageRect& clip = ctx->draw.clip;
    // Compared through their ordered integer images.
    std::int32_t minX = OrderedFloatKey(static_cast<float>(clip.right));
    std::int32_t maxX = OrderedFloatKey(static_cast<float>(clip.left));
    std::int32_t minY = OrderedFloatKey(static_cast<float>(clip.bottom));
    std::int32_t maxY = OrderedFloatKey(static_cast<float>(clip.top));
    const auto include = [&](float x, float y) {
        minX = std::min(minX, OrderedFloatKey(x));
        maxX = std::max(maxX, OrderedFloatKey(x));
        minY = std::min(minY, OrderedFloatKey(y));
        maxY = std::max(maxY, OrderedFloatKey(y));
    };
    for (std::uint32_t i = 0; i < count; ++i) {
        const V3DPolygonEntry* entry = entries[i];
        if (entry == nullptr) continue;
        if ((entry->kind & kPrimitiveMesh) != 0) {
            for (const float z : {entry->boxMinimum[2], entry->boxMaximum[2]})
                for (const float* corner : {entry->boxMinimum, entry->boxMaximum}) {
                    const float position[4] = {corner[0], corner[1], z, 0};
                    float point[2];
                    ctx->operations.projectVertices(ctx, point, position, 1);
                    include(point[0], point[1]);
                }
        } else if (entry->kind == kPrimitiveImage) {
            const float dx = entry->hotSpot[0] * entry->projectedScale[0];
            const float dy = entry->hotSpot[1] * entry->projectedScale[1];
            include(entry->screenPosition[0] - dx, entry->screenPosition[1] - dy);
            include(entry->screenPosition[0] + dx, entry->screenPosition[1] + dy);
        } else {
            for (std::uint32_t k = 0; k < entry->screenCount; ++k)
                include(entry->screenPoints[2 * k], entry->screenPoints[2 * k + 1]);
        }
    }
    *out = ImageRect{
        RoundFloatToInt(FloatFromOrderedKey(minX) - 2), RoundFloatToInt(FloatFromOrderedKey(minY) - 2),
        RoundFloatToInt(FloatFromOrderedKey(maxX) + 2), RoundFloatToInt(FloatFromOrderedKey(maxY) + 2)};
    return 0;
}
