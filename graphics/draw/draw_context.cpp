/*
 * Creates drawing contexts and binds them to a target image. Each context lives in a heap of its
 * own together with its work buffers, and holds a table of function pointers that starts with the
 * standard operations. ImageDrawSetTarget must succeed before there is anything to draw on; it
 * replaces the buffers and resets the prepared operations, so transfers and shapes have to be
 * prepared again after each change of target. Blend flags and origin are left as they were.
 */
#include "graphics/draw/draw_context.h"

#include <algorithm>
#include <new>

#include "foundation/system/library.h"
#include "graphics/clip/polygon_clip.h"
#include "graphics/draw/image_transfer.h"
#include "graphics/draw/shapes.h"

namespace {

constexpr std::uint32_t kContextHeapSize = 8192;

// What was prepared for the previous target draws nothing more: its buffers and rectangles are gone.
void ForgetPrepared(ImageDrawContext* ctx) {
    // The entries get functions that report a failure instead of null, so calling them without a
    // new preparation is harmless.
    ctx->operations.transfer = ImageDrawTransferNotPrepared;
    ctx->operations.fillShape = ImageDrawNoOperation;
    ctx->operations.frameShape = ImageDrawNoOperation;
}

// One coordinate pair ordered, then held inside 0..size − 1.
void Normalise(std::int32_t& low, std::int32_t& high, std::int32_t size) {
    // The size must be at least 1, or the clamp limits would be reversed. With size 100, the pair
    // 120 and -5 becomes 0 and 99, while 150 and 200 both become 99: a range outside the image
    // shrinks to its edge and is never empty.
    if (low > high) std::swap(low, high);
    low = std::clamp(low, 0, size - 1);
    high = std::clamp(high, 0, size - 1);
}

}  // namespace

ImageDrawOperations ImageDrawStandardOperations() {
    // The values are matched to the structure's fields by position, so a new or moved field needs
    // the same change here. The two null entries have no standard function.
    return ImageDrawOperations{ImageDrawDestroy,
                               ImageDrawSetTarget,
                               ImageDrawGetTarget,
                               ImageDrawGetBlendFlags,
                               ImageDrawSetBlendFlags,
                               ImageDrawGetOrigin,
                               ImageDrawSetOrigin,
                               nullptr,
                               ImageDrawPrepareTransfer,
                               ImageDrawTransferNotPrepared,
                               nullptr,
                               ImageDrawLine,
                               ImageDrawRectangle,
                               ImageDrawEllipse,
                               ImageDrawPolygon,
                               ImageDrawNoOperation,
                               ImageDrawNoOperation};
}

ImageDrawContext* ImageCreateDrawContext() {
    TZKHeap heap = tzkHeapCreate(kContextHeapSize, 0, kHeapNoLock, zrmGetImageGlobalHeap());
    if (heap == nullptr) return nullptr;
    // The 16 extra bytes leave room to move the context up to a 16-byte boundary: a block at
    // 0x1008 gives a context at 0x1010.
    void* block = tzkHeapAllocate(heap, sizeof(ImageDrawContext) + 16, kHeapZeroFill);
    if (block == nullptr) {
        tzkHeapDestroy(heap);
        return nullptr;
    }
    void* aligned =
        reinterpret_cast<void*>((reinterpret_cast<std::uintptr_t>(block) + 15) & ~std::uintptr_t{15});
    auto* ctx = new (aligned) ImageDrawContext{};
    ctx->operations = ImageDrawStandardOperations();
    ctx->heap = heap;
    return ctx;
}

// Span and row buffers come from the same heap and go with it, and the context pointer is invalid
// afterwards. No destructor runs, and the target and mask images are not released.
std::int32_t ImageDrawDestroy(ImageDrawContext* ctx) {
    // The context lives in its own heap.
    tzkHeapDestroy(ctx->heap);
    return kDrawDone;
}

std::int32_t ImageDrawSetTarget(ImageDrawContext* ctx, ImageBufferInfo* target, const ImageRect* clip,
                                ImageBufferInfo* mask) {
    // The old state is dropped before the new arguments are checked, so a refused call leaves the
    // context without a target. The row memory is freed through rowBlock, because rowBuffer may
    // point inside the block.
    if (ctx->spanBuffer != nullptr) tzkHeapFree(ctx->heap, ctx->spanBuffer, 0);
    if (ctx->rowBlock != nullptr) tzkHeapFree(ctx->heap, ctx->rowBlock, 0);
    ctx->spanBuffer = nullptr;
    ctx->rowBlock = nullptr;
    ctx->rowBuffer = nullptr;
    ctx->target = nullptr;
    ctx->mask = nullptr;
    ForgetPrepared(ctx);
    if (target == nullptr || target->pixels == nullptr || target->width <= 0 || target->height <= 0)
        return kDrawRefused;
    if (mask != nullptr && (mask->width != target->width || mask->height != target->height))
        return kDrawRefused;
    const std::int64_t bytes = SpanBufferSize(target->height);
    if (bytes > INT32_MAX) return kDrawRefused;
    ctx->spanBuffer = tzkHeapAllocate(ctx->heap, static_cast<std::uint32_t>(bytes), 0);
    if (ctx->spanBuffer == nullptr) return kDrawRefused;
    // The row buffer: one pixel per column and 32 bytes more, 16 more to align it.
    const std::int64_t rowBytes = std::int64_t{target->width} * 4 + 48;
    if (rowBytes > INT32_MAX) return kDrawRefused;
    ctx->rowBlock = tzkHeapAllocate(ctx->heap, static_cast<std::uint32_t>(rowBytes), 0);
    if (ctx->rowBlock == nullptr) return kDrawRefused;
    ctx->rowBuffer = reinterpret_cast<std::uint32_t*>((reinterpret_cast<std::uintptr_t>(ctx->rowBlock) + 15) &
                                                      ~std::uintptr_t{15});
    // The target is set only once both buffers exist, so a target that is not null implies usable
    // buffers. Target and mask are kept as pointers and must stay alive while the context uses
    // them.
    ctx->target = target;
    ctx->mask = mask;
    ctx->clip = clip != nullptr ? *clip : ImageRect{0, 0, target->width - 1, target->height - 1};
    Normalise(ctx->clip.left, ctx->clip.right, target->width);
    Normalise(ctx->clip.top, ctx->clip.bottom, target->height);
    return kDrawDone;
}

std::int32_t ImageDrawGetTarget(ImageDrawContext* ctx, ImageDrawTarget* out) {
    *out = ImageDrawTarget{ctx->target, ctx->clip, ctx->mask};
    return kDrawDone;
}

std::uint32_t ImageDrawGetBlendFlags(ImageDrawContext* ctx) {
    return ctx->blendFlags;
}

// Bits other than the two known flags are dropped, and the value returned is the one actually
// stored.
std::uint32_t ImageDrawSetBlendFlags(ImageDrawContext* ctx, std::uint32_t flags) {
    ctx->blendFlags = flags & (kDrawSmooth | kDrawNearest);
    return ctx->blendFlags;
}

std::int32_t ImageDrawGetOrigin(ImageDrawContext* ctx, ImagePoint* out) {
    *out = ctx->origin;
    return kDrawDone;
}

std::int32_t ImageDrawSetOrigin(ImageDrawContext* ctx, const ImagePoint* in) {
    ctx->origin = *in;
    return kDrawDone;
}

// Has a return code of its own, so a caller can tell a missing preparation from a refused
// operation.
std::int32_t ImageDrawTransferNotPrepared(ImageDrawContext*) {
    return kDrawNotPrepared;
}

std::int32_t ImageDrawNoOperation(ImageDrawContext*) {
    return kDrawRefused;
}
