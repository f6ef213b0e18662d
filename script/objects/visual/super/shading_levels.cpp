/*
 * Builds a chain of ever smoother copies of an image, mixes two neighbours of the chain,
 * optionally with white, and draws the result. DrawShading calls Compose, which picks the pair
 * through ShadingBlendAt, has MakeLevels bring the chain up to date as far as the upper one, and
 * blends both into work_. The bits of current_ let later calls skip finished levels. They are
 * checked against format and size, not pixels, so MarkStale has to be called when the picture
 * changes but its shape does not.
 */
#include "script/objects/visual/super/shading_levels.h"

#include <algorithm>
#include <cstring>

#include "codec/frame/frame_arithmetic.h"

namespace {

// The picture of an image of the same format and size, row by row.
void CopyRows(ImageBuffer* destination, const ImageBufferInfo* source) {
    // Rounded up to whole bytes for depths below 8 bits: 5 pixels of 4 bits are 20 bits, so 3
    // bytes. Rows are copied singly because the source pitch may differ from the destination's row
    // spacing.
    const auto bytes = static_cast<std::size_t>((std::int64_t{source->width} * source->bitsPerPixel + 7) / 8);
    for (std::int32_t y = 0; y < source->height; ++y)
        std::memcpy(destination->lineTable[y], source->pixels + std::int64_t{y} * source->pitch, bytes);
}

// The blend of two bytes at the transparency of the second's complement, and of a byte with white;
// both sums stay below 2^16, so two bytes held 16 bits apart blend in one product.
constexpr std::uint32_t kLanes = 0x00FF00FF;

std::uint32_t BlendLanes(std::uint32_t a, std::uint32_t b, std::uint32_t t) {
    // Needs t in 0 … 256; beyond that 256 - t wraps and the lanes spill into each other. At 256
    // the result is a, at 0 it is b.
    return ((a & kLanes) * t + (b & kLanes) * (256 - t)) >> 8 & kLanes;
}

std::uint32_t WhitenLanes(std::uint32_t v, std::uint32_t w) {
    return (v * w + kLanes * (256 - w)) >> 8 & kLanes;
}

// One pass over images of whole-byte channels: each byte of the lower level blended with the
// upper one at its transparency, then with white at its own.
void BlendLevels(ImageBuffer* work, const ImageBuffer* lower, const ImageBuffer* upper,
                 std::int32_t transparency, std::int32_t whiteTransparency) {
    const auto t = static_cast<std::uint32_t>(transparency);
    const auto w = static_cast<std::uint32_t>(whiteTransparency);
    const std::int32_t bytes = work->width * static_cast<std::int32_t>(work->bitsPerPixel / 8);
    for (std::int32_t y = 0; y < work->height; ++y) {
        const std::uint8_t* a = lower->lineTable[y];
        const std::uint8_t* b = upper->lineTable[y];
        std::uint8_t* out = work->lineTable[y];
        std::int32_t k = 0;
        // Four bytes at a time as two pairs of lanes.
        for (; k + 4 <= bytes; k += 4) {
            // Going through memcpy keeps the four-byte access valid at any alignment of the rows.
            std::uint32_t p, q;
            std::memcpy(&p, a + k, 4);
            std::memcpy(&q, b + k, 4);
            const std::uint32_t even = WhitenLanes(BlendLanes(p, q, t), w);
            // The shift moves bytes 1 and 3 into the lanes that bytes 0 and 2 used above; the
            // result is shifted back when the two halves are joined.
            const std::uint32_t odd = WhitenLanes(BlendLanes(p >> 8, q >> 8, t), w);
            const std::uint32_t v = even | odd << 8;
            std::memcpy(out + k, &v, 4);
        }
        // The bytes left over when a row is no multiple of four, such as the last of 9 bytes in a
        // row of three 24-bit pixels. The rounding is the same as in the lanes, so no seam shows.
        for (; k < bytes; ++k) {
            const std::uint32_t v = (a[k] * t + b[k] * (256 - t)) >> 8;
            out[k] = static_cast<std::uint8_t>((v * w + 255 * (256 - w)) >> 8);
        }
    }
}

}  // namespace

VSuperShading::VSuperShading() : draw_(ImageCreateDrawContext()) {}

VShadingBlend ShadingBlendAt(std::int32_t degree) {
    // The clamp keeps the level in 0 … 3, so level + 1 exists. Degree 100 gives level 1 and
    // remainder 36, hence 256 - 146 = 110: the lower level weighs 110, the upper 146. Remainder 63
    // gives 0, the upper level alone, which is also what the next degree starts from.
    const std::int32_t a = std::clamp(degree, 0, 255);
    return VShadingBlend{a / 64, 256 - (a % 64) * 256 / 63};
}

bool VSuperShading::Fits(const VZRImage& held, const ImageBufferInfo* image) const {
    const ImageBuffer* buffer = held.GetImage();
    return buffer != nullptr && buffer->formatType == image->formatType && buffer->width == image->width &&
           buffer->height == image->height && buffer->bitsPerPixel == image->bitsPerPixel;
}

void VSuperShading::Release() {
    work_.DeleteImage();
    for (VZRImage& level : levels_) level.DeleteImage();
    // The bits must fall together with the images, or MakeLevels would take newly created,
    // unfilled levels for finished ones.
    current_ = 0;
}

bool VSuperShading::MakeLevels(const ImageBufferInfo* image, std::int32_t upTo) {
    if (image == nullptr) return false;
    // Checking work_ is enough: the levels are created with it in the same shape, and a failure
    // among them releases everything.
    if (!Fits(work_, image)) {
        Release();
        if (work_.CreateImage(image->formatType, image->width, image->height, image->bitsPerPixel, 0) ==
            nullptr)
            return false;
        for (VZRImage& level : levels_)
            if (level.CreateImage(image->formatType, image->width, image->height, image->bitsPerPixel, 0) ==
                nullptr) {
                Release();
                return false;
            }
    }
    // Ascending order matters, since each level is smoothed from the one below, which must be
    // current by then.
    for (std::int32_t n = 0; n <= std::min(upTo, kLevels - 1); ++n) {
        if (IsCurrent(n)) continue;
        ImageBuffer* level = levels_[n].GetImage();
        if (n == 0) {
            CopyRows(level, image);
        } else {
            // The first pass reads the level below and the other 15 go on with this level's own
            // picture, so level 4 ends up with 64 passes in total.
            SmoothImage(level, levels_[n - 1].GetImage(), nullptr);
            for (std::int32_t pass = 1; pass < kPassesPerLevel; ++pass) SmoothImage(level, nullptr, nullptr);
        }
        current_ |= 1u << n;
    }
    return true;
}

ImageBuffer* VSuperShading::Compose(const ImageBufferInfo* image, std::int32_t degree, bool light) {
    const VShadingBlend blend = ShadingBlendAt(degree);
    // Only the levels this degree needs are built: degree 0 asks for levels 0 and 1, and the
    // blurrier ones wait for higher degrees.
    if (draw_ == nullptr || !MakeLevels(image, blend.level + 1)) return nullptr;
    ImageBuffer* work = work_.GetImage();
    const ImageBuffer* lower = levels_[blend.level].GetImage();
    const ImageBuffer* upper = levels_[blend.level + 1].GetImage();
    // Degree 128 gives 256 - 64 = 192, a quarter of white; from 256 on the picture is wholly
    // white. The clamp keeps the weight within the range the lane arithmetic needs.
    const auto whiteTransparency = light ? static_cast<std::int32_t>(std::clamp<std::int64_t>(
                                               256 - std::int64_t{degree} * degree / 256, 0, 256))
                                         : 256;
    if (work->bitsPerPixel == 24 || work->bitsPerPixel == 32) {
        BlendLevels(work, lower, upper, blend.transparency, whiteTransparency);
        return work;
    }
    // Other depths through the drawing context: the level, the next over it, then the white.
    CopyRows(work, lower);
    ImageDrawContext* ctx = draw_.get();
    if (ctx->operations.setTarget(ctx, work, nullptr, nullptr) != 0) return nullptr;
    ImageTransferParam param{};
    param.source = upper;
    param.transparency = static_cast<std::uint32_t>(blend.transparency);
    // At 256 the lower level, already copied, is the whole answer.
    if (blend.transparency < 256 && ctx->operations.prepareTransfer(ctx, &param) == kDrawDone)
        ctx->operations.transfer(ctx);
    const ImageRect all{0, 0, work->width - 1, work->height - 1};
    if (whiteTransparency < 256 &&
        ctx->operations.rectangle(ctx, &all, 0xFFFFFF, whiteTransparency, kShapeBlend) == 0)
        ctx->operations.fillShape(ctx);
    return work;
}

void DrawShading(ImageDrawContext* ctx, const VSuperDrawSource& source, VSuperShading* shading,
                 std::int32_t degree, bool light, bool fadeOut) {
    if (source.image == nullptr) return;
    const ImageBuffer* work = shading->Compose(source.image, degree, light);
    if (work == nullptr) return;
    ImageTransferParam param = *source.transfer;
    param.source = work;
    // The fade takes the place of the sprite's own transparency; with light the sprite's value
    // stays, as the picture goes to white instead.
    if (fadeOut && !light)
        param.transparency = static_cast<std::uint32_t>(std::int64_t{degree} * degree / 256);
    if (param.transparency >= 256) return;
    if (ctx->operations.prepareTransfer(ctx, &param) == kDrawDone) ctx->operations.transfer(ctx);
}
