/*
 * Draws an untransformed image part by copying the sprite's draw block, replacing its image,
 * position, flags and transparency, and running the context's prepare and transfer steps.
 */
#include "script/objects/visual/super/effect_drawing.h"

std::uint32_t PlainTransferFlags(const ImageTransferParam& transfer) {
    return transfer.flags & ~(kTransferFixed | kTransferPoints | kTransferTransformed);
}

std::int32_t DrawImagePart(ImageDrawContext* ctx, const ImageTransferParam& base,
                           const ImageBufferInfo* image, const ImageRect* part, std::int32_t x,
                           std::int32_t y, std::uint32_t flags, std::int32_t transparency) {
    // From 256 on nothing would show, so the call counts as done without touching the context.
    if (transparency >= 256) return kDrawDone;
    ImageTransferParam param = base;
    param.flags = flags;
    param.x = x;
    param.y = y;
    param.source = image;
    param.sourceRect = part;
    param.transparency = static_cast<std::uint32_t>(transparency < 0 ? 0 : transparency);
    param.matrix = nullptr;
    param.pointCount = 0;
    param.points = nullptr;
    const std::int32_t status = ctx->operations.prepareTransfer(ctx, &param);
    // The transfer runs only after a successful prepare; otherwise the prepare status is returned.
    return status == kDrawDone ? ctx->operations.transfer(ctx) : status;
}
