/*
 * Runs a prepared transfer by walking its rows and calling the row routines already chosen in the
 * context. The fullest path fetches a row into the row buffer, applies the colour stage and the
 * fade there, and stores it against the depth mask; the shorter drivers leave out steps. The
 * drivers for untransformed rows pair source and target rows by the same index, so both records
 * must already be cut to the same rectangle. The transformed one takes its rows from the span
 * buffer instead.
 */
#include "graphics/draw/transfer_drivers.h"

#include <algorithm>
#include <cassert>

#include "foundation/image/image_buffer_layout.h"
#include "graphics/clip/polygon_clip.h"
#include "graphics/convert/format_convert.h"

namespace {

// Null stands for no mask and is handed on to the store routine. Rows are read as 32-bit values,
// hence the alignment check.
std::uint32_t* MaskRow(const ImageDrawContext* ctx, std::int32_t y) {
    if (ctx->transferMask.pixels == nullptr) return nullptr;
    std::uint8_t* row = ImageRow(&ctx->transferMask, y);
    assert(reinterpret_cast<std::uintptr_t>(row) % 4 == 0);
    return reinterpret_cast<std::uint32_t*>(row);
}

// The stage comes before the fade, so the fade works on the tinted or keyed pixels. Either may be
// null and is then skipped.
void Stage(const ImageDrawContext* ctx, std::uint32_t* row, std::int32_t count) {
    if (ctx->stage != nullptr) ctx->stage(ctx->rows, row, count);
    if (ctx->fade != nullptr) ctx->fade(ctx->rows, row, count);
}

}  // namespace

std::int32_t ImageDrawTransferNothing(ImageDrawContext*) {
    return kDrawDone;
}

std::int32_t ImageDrawTransferRows(ImageDrawContext* ctx) {
    const ImageBufferInfo& source = ctx->transferSource;
    const ImageBufferInfo& target = ctx->transferTarget;
    // Bounds what a fetch writes into the row buffer by the target's width.
    assert(source.width <= ctx->target->width);
    for (std::int32_t y = 0; y < source.height; ++y) {
        ctx->fetch(ctx->rows, ctx->rowBuffer, ImageRow(&source, y), source.width);
        Stage(ctx, ctx->rowBuffer, source.width);
        ctx->store(ctx->rows, ImageRow(&target, y), ctx->rowBuffer, MaskRow(ctx, y), source.width);
    }
    return kDrawDone;
}

// Nothing is copied to the row buffer, so the stage and fade routines are not called on this path;
// the mask still applies.
std::int32_t ImageDrawTransferDirect(ImageDrawContext* ctx) {
    const ImageBufferInfo& source = ctx->transferSource;
    for (std::int32_t y = 0; y < source.height; ++y) {
        const std::uint8_t* row = ImageRow(&source, y);
        assert(reinterpret_cast<std::uintptr_t>(row) % 4 == 0);
        ctx->store(ctx->rows, ImageRow(&ctx->transferTarget, y), reinterpret_cast<const std::uint32_t*>(row),
                   MaskRow(ctx, y), source.width);
    }
    return kDrawDone;
}

std::int32_t ImageDrawTransferWhole(ImageDrawContext* ctx) {
    const ImageBufferInfo& source = ctx->transferSource;
    for (std::int32_t y = 0; y < source.height; ++y)
        ctx->direct(ctx->rows, ImageRow(&ctx->transferTarget, y), ImageRow(&source, y), source.width);
    return kDrawDone;
}

std::int32_t ImageDrawTransferTransformed(ImageDrawContext* ctx) {
    const ImageSpanHeader* header = SpanHeader(ctx->spanBuffer);
    const ImageSpan* records = SpanRecords(ctx->spanBuffer);
    const auto bytes = static_cast<std::int32_t>(ctx->transferTarget.bitsPerPixel / 8);
    TransferRowState& rows = ctx->rows;
    for (std::int32_t y = header->firstRow; y <= header->lastRow; ++y) {
        const ImageSpan& span = records[y - header->firstRow];
        const std::int32_t start = span.left;
        // The left end drops its fraction while the right end rounds: 9 with fraction 0x8000
        // becomes 10, unless the clip ends at 9.
        const std::int32_t end =
            std::min(span.right + (span.rightFraction >= 0x8000 ? 1 : 0), ctx->clip.right);
        const std::int32_t count = end - start + 1;
        if (count > 0) {
            assert(start >= 0 && end < ctx->target->width);
            // Position arithmetic wraps in 32 bits, as the steps do.
            rows.u = static_cast<std::int32_t>(static_cast<std::uint32_t>(ctx->rowU) +
                                               static_cast<std::uint32_t>(start) *
                                                   static_cast<std::uint32_t>(rows.du));
            // rowU and rowV are the source position at column 0 of this row, so the span's start
            // adds start steps: with rowU 0x10000, du 0x8000 and start 4, u is 0x30000.
            rows.v = static_cast<std::int32_t>(static_cast<std::uint32_t>(ctx->rowV) +
                                               static_cast<std::uint32_t>(start) *
                                                   static_cast<std::uint32_t>(rows.dv));
            std::uint8_t* destination =
                ImageRow(&ctx->transferTarget, y) + static_cast<std::ptrdiff_t>(start) * bytes;
            // The next row's span mostly lies under this one: its destination is fetched meanwhile.
            if (y < header->lastRow) __builtin_prefetch(destination + ctx->transferTarget.pitch, 1);
            // One routine samples and stores in a single pass; it gets no mask, and stage and fade
            // are not called.
            if (ctx->sampleStore != nullptr) {
                ctx->sampleStore(rows, destination, count);
            } else {
                // No source row is passed, since the position to sample from is in rows.u and
                // rows.v.
                ctx->fetch(rows, ctx->rowBuffer, nullptr, count);
                Stage(ctx, ctx->rowBuffer, count);
                std::uint32_t* mask = MaskRow(ctx, y);
                // The destination already points at the span's start, so the mask has to move by
                // the same columns; a null mask must stay null.
                ctx->store(rows, destination, ctx->rowBuffer, mask != nullptr ? mask + start : nullptr,
                           count);
            }
        }
        // Stepped for empty spans too, or the rows below would sample from the wrong place. On
        // entry both values must belong to firstRow.
        ctx->rowU = static_cast<std::int32_t>(static_cast<std::uint32_t>(ctx->rowU) +
                                              static_cast<std::uint32_t>(ctx->stepUY));
        ctx->rowV = static_cast<std::int32_t>(static_cast<std::uint32_t>(ctx->rowV) +
                                              static_cast<std::uint32_t>(ctx->stepVY));
    }
    return kDrawDone;
}

// The status is the converter's own, where the other drivers return kDrawDone.
std::int32_t ImageDrawTransferConverted(ImageDrawContext* ctx) {
    return ImageConvertFormat(&ctx->transferTarget, &ctx->transferSource, 0);
}
