/*
 * Turns lines, rectangles, ellipses and polygons into one horizontal run of pixels per row and
 * later paints those runs. Each shape operation goes through BeginShape, which leaves both drawing
 * slots idle, then clips its rows into the context's span buffer; if a row is left, FinishShape
 * prepares the span filler and fills the slots. The fill and frame routines read spans,
 * destination and filler back from the context, so a shape has to be prepared before it is drawn,
 * and preparing the next one replaces it.
 */
#include "graphics/draw/shapes.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

#include "foundation/image/image_buffer_layout.h"
#include "graphics/clip/polygon_clip.h"
#include "graphics/draw/span_fill.h"

namespace {

std::int32_t NothingVisible(ImageDrawContext*) {
    return kDrawDone;
}

// Stores the shape's parameters and leaves slots 15 and 16 drawing nothing; false without a
// target, when the slots refuse.
bool BeginShape(ImageDrawContext* ctx, std::uint32_t colour, std::int32_t transparency, std::uint32_t flags) {
    if (ctx->target == nullptr) {
        ctx->operations.fillShape = ImageDrawNoOperation;
        ctx->operations.frameShape = ImageDrawNoOperation;
        return false;
    }
    // Set before the shape operations take their early returns, so a shape that is clipped away
    // cannot paint the spans an earlier one left in the buffer.
    ctx->operations.fillShape = NothingVisible;
    ctx->operations.frameShape = NothingVisible;
    ctx->shapeColour = colour;
    ctx->shapeTransparency = transparency;
    ctx->shapeFlags = flags;
    return true;
}

// Chooses the routines once the spans have at least one row.
void FinishShape(ImageDrawContext* ctx) {
    if (!PrepareSpanFiller(ctx)) return;
    ctx->operations.fillShape = ImageDrawFillShape;
    ctx->operations.frameShape = ImageDrawFrameShape;
}

// Collects one run per row, in row order: runs that miss the clip's columns are skipped before
// the first kept run and end the shape after it; kept runs are held inside the clip.
class RunRecorder {
public:
    explicit RunRecorder(ImageDrawContext* ctx)
        : clip_(ctx->clip), header_(SpanHeader(ctx->spanBuffer)), records_(SpanRecords(ctx->spanBuffer)) {}

    // False once the shape has ended.
    bool Add(std::int64_t row, std::int64_t low, std::int64_t high) {
        if (low > high) std::swap(low, high);
        // A miss before the first kept run answers true, because later rows may still enter the
        // clip. A miss after it ends the shape: a line or ellipse that has left the clip's columns
        // does not come back.
        if (high < clip_.left || low > clip_.right) return count_ == 0;
        assert(row >= clip_.top && row <= clip_.bottom);
        if (count_ == 0) header_->firstRow = static_cast<std::int32_t>(row);
        // A record does not hold its row: record i stands for firstRow + i, so a gap would shift
        // the runs after it.
        assert(row == header_->firstRow + count_);
        ImageSpan& record = records_[count_++];
        record.left = static_cast<std::int32_t>(std::max<std::int64_t>(low, clip_.left));
        record.right = static_cast<std::int32_t>(std::min<std::int64_t>(high, clip_.right));
        record.leftFraction = record.rightFraction = 0;
        header_->lastRow = static_cast<std::int32_t>(row);
        return true;
    }
    // Has to be asked before FinishShape: until a run is kept the header is not written and still
    // gives the rows of whatever the buffer held before.
    bool Empty() const { return count_ == 0; }

private:
    const ImageRect& clip_;
    ImageSpanHeader* header_;
    ImageSpan* records_;
    std::int64_t count_ = 0;
};

std::int64_t Round(double v) {
    return std::llrint(v);
}

void FillRun(const ImageDrawContext* ctx, std::int32_t y, std::int32_t left, std::int32_t right) {
    if (left > right) return;  // a thin polygon's rounded ends may cross
    assert(left >= ctx->clip.left && right <= ctx->clip.right);
    ctx->spanFiller(ctx, ImageRow(&ctx->destination, y), left, right);
}

}  // namespace

// Walks down the rows and gives each the columns the line crosses there. Rows are clipped here,
// columns by the recorder.
std::int32_t ImageDrawLine(ImageDrawContext* ctx, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                           std::int32_t y2, std::uint32_t colour, std::int32_t transparency,
                           std::uint32_t flags) {
    if (!BeginShape(ctx, colour, transparency, flags)) return kDrawRefused;
    std::int64_t ax = std::int64_t{x1} + ctx->origin.x, ay = std::int64_t{y1} + ctx->origin.y;
    std::int64_t bx = std::int64_t{x2} + ctx->origin.x, by = std::int64_t{y2} + ctx->origin.y;
    if (ay > by) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    const ImageRect& clip = ctx->clip;
    if (by < clip.top || ay > clip.bottom) return kDrawDone;
    // The other end is at or below clip.top here, so the divisor is above zero. From (0, -10) to
    // (20, 10) with clip.top 0 the start moves to column 0 + 10 / 20 × 20 = 10.
    if (ay < clip.top) {
        ax = Round(static_cast<double>(ax) + static_cast<double>(clip.top - ay) /
                                                 static_cast<double>(by - ay) * static_cast<double>(bx - ax));
        ay = clip.top;
    }
    if (by > clip.bottom) {
        bx = Round(static_cast<double>(ax) + static_cast<double>(clip.bottom - ay) /
                                                 static_cast<double>(by - ay) * static_cast<double>(bx - ax));
        by = clip.bottom;
    }
    // Divides by the number of rows, not their distance, so a horizontal line does not divide by
    // zero. From (0, 0) to (9, 2) the step is 9 / 3 = 3 and the rows get 0..3, 4..6 and 7..9.
    const double step = static_cast<double>(bx - ax) / static_cast<double>(by - ay + 1);
    double x = static_cast<double>(ax);
    std::int64_t previous = ax;
    RunRecorder runs(ctx);
    for (std::int64_t y = ay; y <= by; ++y) {
        x += step;
        const std::int64_t o = Round(x);
        std::int64_t low = o, high = o;
        // The first row includes the starting column. Later rows begin one column past the
        // previous end, in the direction of travel, or are the single pixel o when the column
        // stays the same.
        if (y == ay) {
            low = std::min(previous, o), high = std::max(previous, o);
        } else if (o < previous) {
            high = previous - 1;
        } else if (o > previous) {
            low = previous + 1;
        }
        if (!runs.Add(y, low, high)) break;
        previous = o;
    }
    if (!runs.Empty()) FinishShape(ctx);
    return kDrawDone;
}

std::int32_t ImageDrawRectangle(ImageDrawContext* ctx, const ImageRect* rect, std::uint32_t colour,
                                std::int32_t transparency, std::uint32_t flags) {
    if (!BeginShape(ctx, colour, transparency, flags)) return kDrawRefused;
    if (rect == nullptr) return kDrawDone;
    std::int64_t left = std::int64_t{rect->left} + ctx->origin.x,
                 right = std::int64_t{rect->right} + ctx->origin.x;
    std::int64_t top = std::int64_t{rect->top} + ctx->origin.y,
                 bottom = std::int64_t{rect->bottom} + ctx->origin.y;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    const ImageRect& clip = ctx->clip;
    // Past this test the rectangle meets the clip in rows and columns, so the loop keeps every row
    // and FinishShape needs no check for an empty result.
    if (right < clip.left || left > clip.right || bottom < clip.top || top > clip.bottom) return kDrawDone;
    RunRecorder runs(ctx);
    for (std::int64_t y = std::max<std::int64_t>(top, clip.top);
         y <= std::min<std::int64_t>(bottom, clip.bottom); ++y)
        runs.Add(y, left, right);
    FinishShape(ctx);
    return kDrawDone;
}

std::int32_t ImageDrawEllipse(ImageDrawContext* ctx, const ImagePoint* centre, const ImageSize* radius,
                              std::uint32_t colour, std::int32_t transparency, std::uint32_t flags) {
    if (!BeginShape(ctx, colour, transparency, flags)) return kDrawRefused;
    if (centre == nullptr || radius == nullptr) return kDrawDone;
    const std::int64_t cx = std::int64_t{centre->x} + ctx->origin.x,
                       cy = std::int64_t{centre->y} + ctx->origin.y;
    const std::int64_t rx = std::llabs(radius->width), ry = std::llabs(radius->height);
    const ImageRect& clip = ctx->clip;
    const std::int64_t top = std::max<std::int64_t>(cy - ry, clip.top);
    const std::int64_t bottom = std::min<std::int64_t>(cy + ry, clip.bottom);
    const double scale = ry == 0 ? 0.0 : static_cast<double>(rx) / static_cast<double>(ry);
    RunRecorder runs(ctx);
    for (std::int64_t y = top; y <= bottom; ++y) {
        const std::int64_t dy = y - cy;
        // Each row is measured half a row nearer the centre, which widens the outer rows and keeps
        // the root's argument positive. With both radii 2 the outer rows get sqrt(4 - 2.25) =
        // 1.32, rounded to 1, the next sqrt(4 - 0.25) = 1.94, rounded to 2, and the middle 2.
        const double d = dy > 0   ? static_cast<double>(dy) - 0.5
                         : dy < 0 ? static_cast<double>(dy) + 0.5
                                  : 0.0;
        // Without a vertical radius the one row is the whole horizontal diameter.
        const std::int64_t half =
            ry == 0 ? rx
                    : Round(std::sqrt(static_cast<double>(ry) * static_cast<double>(ry) - d * d) * scale);
        if (!runs.Add(y, cx - half, cx + half)) break;
    }
    if (!runs.Empty()) FinishShape(ctx);
    return kDrawDone;
}

std::int32_t ImageDrawPolygon(ImageDrawContext* ctx, const ImagePoint* points, std::uint32_t count,
                              std::uint32_t colour, std::int32_t transparency, std::uint32_t flags) {
    if (!BeginShape(ctx, colour, transparency, flags)) return kDrawRefused;
    if (count == 0) return kDrawDone;
    if (points == nullptr) return kDrawBadPoints;
    // Keeps count * 8, eight bytes for each x, y pair of floats, inside a signed 32-bit size.
    if (count > INT32_MAX / 8) return kDrawRefused;
    auto* coordinates = static_cast<float*>(tzkHeapAllocate(ctx->heap, count * 8, 0));
    if (coordinates == nullptr) return kDrawRefused;
    for (std::uint32_t i = 0; i < count; ++i) {
        coordinates[2 * i] = static_cast<float>(std::int64_t{points[i].x} + ctx->origin.x);
        coordinates[2 * i + 1] = static_cast<float>(std::int64_t{points[i].y} + ctx->origin.y);
    }
    void* spans = ImageClipPolygonAs(ctx->spanBuffer, &ctx->clip, count, coordinates, nullptr, nullptr,
                                     ClipForm::kPlain);
    // Freed before the result is looked at, so both outcomes release the copy.
    tzkHeapFree(ctx->heap, coordinates, 0);
    if (spans == nullptr) return kDrawDone;
    // Whole pixels: an end at half a pixel or more moves to the next, held inside the clip.
    const ImageSpanHeader* header = SpanHeader(spans);
    ImageSpan* records = SpanRecords(spans);
    // A left end of 3.75 (fraction 0xC000) becomes 4 while a right end of 3.25 stays 3; the run
    // 4..3 is then dropped by FillRun.
    for (std::int32_t i = 0; i <= header->lastRow - header->firstRow; ++i) {
        ImageSpan& r = records[i];
        r.left = std::min(r.left + (r.leftFraction >= 0x8000 ? 1 : 0), ctx->clip.right);
        r.right = std::min(r.right + (r.rightFraction >= 0x8000 ? 1 : 0), ctx->clip.right);
        r.leftFraction = r.rightFraction = 0;
    }
    FinishShape(ctx);
    return kDrawDone;
}

std::int32_t ImageDrawFillShape(ImageDrawContext* ctx) {
    if (ctx->target == nullptr) return kDrawRefused;
    // A null filler is a result of preparing: unfilledStatus tells whether it counts as done (a
    // plain fill at a depth without a routine) or as refused (a tone shape at a depth other than
    // 24 or 32).
    if (ctx->spanFiller == nullptr) return ctx->unfilledStatus;
    const ImageSpanHeader* header = SpanHeader(ctx->spanBuffer);
    const ImageSpan* records = SpanRecords(ctx->spanBuffer);
    for (std::int32_t y = header->firstRow; y <= header->lastRow; ++y) {
        const ImageSpan& r = records[y - header->firstRow];
        FillRun(ctx, y, r.left, r.right);
    }
    return kDrawDone;
}

// Paints the first row whole and then, on each row, both ends plus the pixels that reach back to
// the previous row's ends, so that a flat side leaves no gap in the outline.
std::int32_t ImageDrawFrameShape(ImageDrawContext* ctx) {
    if (ctx->target == nullptr) return kDrawRefused;
    if (ctx->spanFiller == nullptr) return ctx->unfilledStatus;
    const ImageSpanHeader* header = SpanHeader(ctx->spanBuffer);
    const ImageSpan* records = SpanRecords(ctx->spanBuffer);
    for (std::int32_t y = header->firstRow; y <= header->lastRow; ++y) {
        const ImageSpan& r = records[y - header->firstRow];
        if (y == header->firstRow) {
            FillRun(ctx, y, r.left, r.right);
            continue;
        }
        const ImageSpan& p = records[y - header->firstRow - 1];
        if (y == header->lastRow) {
            // Closes the bottom. After a wider row 2..10 a last row of 4..8 is painted as 3..9;
            // after a narrower one it is painted as it stands.
            FillRun(ctx, y, p.left < r.left ? p.left + 1 : r.left, p.right > r.right ? p.right - 1 : r.right);
            continue;
        }
        // The pieces of each side that join this row's end to the previous row's.
        const std::int32_t leftStart = r.left > p.left ? p.left + 1 : r.left;
        // With the previous row 5..9 and this row 2..12 the pieces are 2..4 and 10..12; with the
        // two rows exchanged they are 3..5 and 9..11.
        const std::int32_t leftEnd = r.left < p.left ? p.left - 1 : r.left;
        const std::int32_t rightStart = r.right > p.right ? p.right + 1 : r.right;
        const std::int32_t rightEnd = r.right < p.right ? p.right - 1 : r.right;
        // Pieces that meet or overlap go out as one run, since a blend or tone filler would change
        // the shared pixels twice. A column one pixel wide is the simplest case.
        if (rightStart <= leftEnd) {
            FillRun(ctx, y, leftStart, rightEnd);
        } else {
            FillRun(ctx, y, leftStart, leftEnd);
            FillRun(ctx, y, rightStart, rightEnd);
        }
    }
    return kDrawDone;
}
