/*
 * Creates a render context inside a heap of its own, fills its operation table, and binds it to a
 * target and depth buffer. The heap also holds the row and column buffers, which each bind frees
 * and allocates again for the new size. Binding resets the environment mapping and releases the
 * light tables, so state of that kind has to be set after it. A context can also take over
 * another's binding and settings under a smaller clip rectangle, borrowing its light tables.
 */
#include "render3d/renderer/render_context_create.h"

#include <algorithm>
#include <iterator>
#include <cassert>
#include <new>

#include "foundation/system/library.h"
#include "foundation/system/processor.h"
#include "render3d/context/render_context_state.h"
#include "render3d/context/render_lights.h"
#include "render3d/math/vector_math_routines.h"
#include "render3d/pipeline/clip_light_project.h"
#include "render3d/pipeline/depth_order.h"
#include "render3d/pipeline/polygon_build.h"
#include "render3d/pipeline/primitive_prepare.h"
#include "render3d/pipeline/vertex_lighting.h"
#include "render3d/pipeline/view_transform.h"
#include "render3d/span/span_routines.h"

namespace {

constexpr std::uint32_t kContextHeapChunk = 8192;
constexpr std::uint32_t kAllSurfaceFlagsButRays = ~kSurfaceRayFeatures;
constexpr float kInitialFarZ = 4294967296.0f;

// The drawing stage (entry 19's choice of span routines and the routines themselves) takes the
// form of the processor flags; the entries before it have one form for both.
void FillOperations(VRenderContext* ctx) {
    // The form is decided here, and every bind runs this again, so a change in the processor flags
    // takes effect at the next RenderSetTarget.
    ctx->sseForm = (GetProcessorFlags() & kProcessorSSE) != 0;
    VRenderOperations& ops = ctx->operations;
    ops.destroy = RenderDestroy;
    ops.setTarget = RenderSetTarget;
    ops.copyWithClipRect = RenderCopyWithClipRect;
    ops.getScreenPosition = RenderGetScreenPosition;
    ops.getDrawContext = RenderGetDrawContext;
    ops.getRenderFunctionFlags = RenderGetRenderFunctionFlags;
    ops.setRenderFunctionFlags = RenderSetRenderFunctionFlags;
    ops.setViewMatrix = RenderSetViewMatrix;
    ops.transformVertices = RenderTransformVertices;
    ops.setZClipRange = RenderSetZClipRange;
    ops.setEnvironmentMap = RenderSetEnvironmentMap;
    ops.setLightEntries = RenderSetLightEntries;
    ops.buildPolygonList = RenderBuildPolygonList;
    ops.clipLightProject = RenderClipLightProject;
    ops.modulateColors = RenderModulateColors;
    ops.getScreenBounds = RenderGetScreenBounds;
    ops.lightVertices = RenderLightVertices;
    ops.projectVertices = RenderProjectVertices;
    ops.preparePolygons = RenderPreparePolygons;
    ops.preparePrimitive = RenderPreparePrimitive;
    ops.preparePolygon = RenderPreparePolygon;
    ops.setRayPassSettings = RenderSetRayPassSettings;
    ops.buildRayPlaneLists = RenderBuildRayPlaneLists;
    ops.buildRayPolygonList = RenderBuildRayPolygonList;
    ops.setRayPassRect = RenderSetRayPassRect;
    ops.runRayPass = RenderRunRayPass;
    ops.abortRayPass = RenderAbortRayPass;
    ops.getRayPassCount = RenderGetRayPassCount;
}

// The render context owns the target and the heap, and its origin also moves the projection centre.
void FillDrawOperations(ImageDrawContext* draw) {
    // The standard table is copied first; the three entries below would otherwise be overwritten
    // by it.
    draw->operations = ImageDrawStandardOperations();
    draw->operations.destroy = RenderDrawKeep;
    draw->operations.setTarget = RenderDrawKeepTarget;
    draw->operations.setOrigin = RenderDrawSetOrigin;
}

// Takes a size in bytes, not elements, and returns a zero-filled array aligned to 16 bytes, or
// null when the heap has no room. Such an array must be freed with FreeAlignedArray, since its
// address is not the one the heap gave out.
template <typename T>
T* AlignedArray(VRenderContext* ctx, std::int64_t bytes) {
    // Leaves room for the 16 extra bytes within a signed 32-bit size.
    assert(bytes >= 0 && bytes < INT32_MAX - 16);
    void* block = tzkHeapAllocate(ctx->draw.heap, static_cast<std::uint32_t>(bytes + 16), kHeapZeroFill);
    if (block == nullptr) return nullptr;
    // The block's address is kept in the word before the aligned start, to free it by.
    auto aligned = (reinterpret_cast<std::uintptr_t>(block) + 16) & ~std::uintptr_t{15};
    reinterpret_cast<void**>(aligned)[-1] = block;
    return reinterpret_cast<T*>(aligned);
}

// Accepts null and clears the caller's pointer, so a repeated call does nothing.
template <typename T>
void FreeAlignedArray(VRenderContext* ctx, T*& array) {
    if (array != nullptr) tzkHeapFree(ctx->draw.heap, reinterpret_cast<void**>(array)[-1], 0);
    array = nullptr;
}

void FreeTargetBuffers(VRenderContext* ctx) {
    FreeAlignedArray(ctx, ctx->columnBuffer);
    FreeAlignedArray(ctx, ctx->attributes);
    FreeAlignedArray(ctx, ctx->rowClaims);
}

}  // namespace

VRenderContext* CreateRenderContext() {
    InitializeVectorMathRoutines();
    // The context lives in the heap it owns, so a failed allocation below has to destroy the heap
    // as well.
    TZKHeap heap = tzkHeapCreate(kContextHeapChunk, kContextHeapChunk, kHeapNoLock, zrmGetImageGlobalHeap());
    if (heap == nullptr) return nullptr;
    void* block = tzkHeapAllocate(heap, sizeof(VRenderContext) + 16, kHeapZeroFill);
    if (block == nullptr) {
        tzkHeapDestroy(heap);
        return nullptr;
    }
    // No pointer is stored in front of this block, so adding 15 is enough; the context is never
    // freed singly but goes with its heap.
    void* aligned =
        reinterpret_cast<void*>((reinterpret_cast<std::uintptr_t>(block) + 15) & ~std::uintptr_t{15});
    auto* ctx = new (aligned) VRenderContext{};
    ctx->draw.heap = heap;
    FillDrawOperations(&ctx->draw);
    FillOperations(ctx);
    // FillOperations does not touch this entry, so it is set here and a later bind leaves it as it
    // is.
    ctx->operations.drawPrepared = RenderDrawNotPrepared;
    ctx->surfaceFlagMask = kAllSurfaceFlagsButRays;
    ctx->nearZ = 1.0f;
    ctx->farZ = kInitialFarZ;
    return ctx;
}

// The scratch heap goes first because its pointer is stored in the context, which itself lies in
// the heap destroyed next. The context must not be used after this call.
std::int32_t RenderDestroy(VRenderContext* ctx) {
    if (ctx->scratchHeap != nullptr) tzkStackHeapDestroy(ctx->scratchHeap);
    tzkHeapDestroy(ctx->draw.heap);
    return 0;
}

std::int32_t RenderSetTarget(VRenderContext* ctx, ImageBufferInfo* target, const ImageRect* clip,
                             ImageBufferInfo* depth, const float* screenPosition) {
    ImageDrawSetTarget(&ctx->draw, target, clip, depth);
    // Chooses the form again without disturbing drawPrepared.
    FillOperations(ctx);
    // A null target or a negative size counts as 0, and the buffers below then hold only their
    // spare entries.
    const std::int32_t width = target != nullptr ? std::max(target->width, 0) : 0;
    const std::int32_t height = target != nullptr ? std::max(target->height, 0) : 0;
    if (screenPosition != nullptr) {
        std::copy(screenPosition, screenPosition + 3, ctx->screenPosition);
    } else {
        // Without a given position a 640 × 480 target gets (320, 240, 640); odd sizes are halved
        // downwards.
        ctx->screenPosition[0] = static_cast<float>(width / 2);
        ctx->screenPosition[1] = static_cast<float>(height / 2);
        ctx->screenPosition[2] = static_cast<float>(width);
    }
    UpdateProjectionCentre(ctx);
    std::fill(std::begin(ctx->environmentMatrix), std::end(ctx->environmentMatrix), 0.0f);
    // The identity in rows of four floats: 0, 5 and 10 are the diagonal.
    ctx->environmentMatrix[0] = ctx->environmentMatrix[5] = ctx->environmentMatrix[10] = 1.0f;
    for (auto& pair : ctx->environmentTextures) pair[0] = pair[1] = nullptr;
    ReleaseLightTables(ctx);
    // The old buffers are freed before the new ones are allocated, because the pointers are
    // overwritten. On the first bind they are still null.
    FreeTargetBuffers(ctx);
    // Each buffer has room for 16 entries beyond the target's width or height: a width of 640
    // gives 2624 bytes here, or 656 floats.
    ctx->columnBuffer = AlignedArray<float>(ctx, std::int64_t{width} * 4 + 64);
    ctx->attributes = AlignedArray<VAttributePair>(ctx, (std::int64_t{width} + 16) * 12);
    ctx->rowClaims = AlignedArray<std::uint32_t>(ctx, (std::int64_t{height} + 16) * 4);
    return 0;
}

// Returns 1 when the rectangles do not overlap and 0 otherwise; the binding and settings are
// carried over in both cases. The view matrix and the environment mapping are not copied.
std::int32_t RenderCopyWithClipRect(VRenderContext* destination, VRenderContext* source,
                                    const ImageRect* rect) {
    ImageRect clip = source->draw.clip;
    if (rect != nullptr) {
        clip.left = std::max(clip.left, rect->left);
        clip.top = std::max(clip.top, rect->top);
        clip.right = std::min(clip.right, rect->right);
        clip.bottom = std::min(clip.bottom, rect->bottom);
    }
    std::int32_t result = 0;
    // An inverted range is collapsed to zero width: a clip of 0 to 100 with a rectangle of 150 to
    // 200 becomes 150 to 150. Edges that merely meet leave the result at 0.
    if (clip.left > clip.right) {
        clip.right = clip.left;
        result = 1;
    }
    if (clip.top > clip.bottom) {
        clip.bottom = clip.top;
        result = 1;
    }
    // The origin is set ahead of the bind, which updates the projection centre that the origin
    // moves.
    destination->draw.origin = source->draw.origin;
    destination->draw.blendFlags = source->draw.blendFlags;
    // The source's mask is passed as the depth buffer. The lights must be copied after this call,
    // because binding releases the destination's light tables.
    destination->operations.setTarget(destination, source->draw.target, &clip, source->draw.mask,
                                      source->screenPosition);
    destination->renderFunctionFlags = source->renderFunctionFlags;
    destination->surfaceFlagMask = source->surfaceFlagMask;
    destination->forcedSurfaceFlags = source->forcedSurfaceFlags;
    destination->nearZ = source->nearZ;
    destination->farZ = source->farZ;
    std::copy(std::begin(source->ambientSum), std::end(source->ambientSum), destination->ambientSum);
    destination->directionalLights = source->directionalLights;
    destination->directionalCount = source->directionalCount;
    destination->pointLights = source->pointLights;
    destination->pointCount = source->pointCount;
    // Only the pointers were copied, so the source's tables must outlive their use here; the flag
    // marks them as borrowed.
    destination->sharedLights = true;
    std::copy(std::begin(source->fogColour), std::end(source->fogColour), destination->fogColour);
    destination->fogScale = source->fogScale;
    destination->fogStart = source->fogStart;
    destination->raySettings = source->raySettings;
    destination->shadowRangeReciprocal = source->shadowRangeReciprocal;
    return result;
}
