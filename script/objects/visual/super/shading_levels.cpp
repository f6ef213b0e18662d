#include "script/objects/visual/super/shading_levels.h"

#include <algorithm>

#include "codec/frame/frame_arithmetic.h"

VSuperShading::VSuperShading() : draw_(ImageCreateDrawContext()) {}

VShadingBlend ShadingBlendAt(std::int32_t degree) {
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
    current_ = 0;
}

bool VSuperShading::MakeLevels(const ImageBufferInfo* image, std::int32_t upTo) {
    if (image == nullptr) return false;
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
    for (std::int32_t n = 0; n <= std::min(upTo, kLevels - 1); ++n) {
        if (IsCurrent(n)) continue;
        ImageBuffer* level = levels_[n].GetImage();
        if (n == 0) {
            CopyImagePixels(level, image);
        } else {
            SmoothImage(level, levels_[n - 1].GetImage(), nullptr);
            for (std::int32_t pass = 1; pass < kPassesPerLevel; ++pass) SmoothImage(level, nullptr, nullptr);
        }
        current_ |= 1u << n;
    }
    return true;
}

ImageBuffer* VSuperShading::Compose(const ImageBufferInfo* image, std::int32_t degree, bool light) {
    const VShadingBlend blend = ShadingBlendAt(degree);
    if (draw_ == nullptr || !MakeLevels(image, blend.level + 1)) return nullptr;
    ImageBuffer* work = work_.GetImage();
    CopyImagePixels(work, levels_[blend.level].GetImage());
    ImageDrawContext* ctx = draw_.get();
    if (ctx->operations.setTarget(ctx, work, nullptr, nullptr) != 0) return nullptr;
    ImageTransferParam param{};
    param.source = levels_[blend.level + 1].GetImage();
    param.transparency = static_cast<std::uint32_t>(blend.transparency);
    if (blend.transparency < 256 && ctx->operations.prepareTransfer(ctx, &param) == kDrawDone)
        ctx->operations.transfer(ctx);
    if (light) {
        const auto whiteTransparency = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(256 - std::int64_t{degree} * degree / 256, 0, 256));
        const ImageRect all{0, 0, work->width - 1, work->height - 1};
        if (ctx->operations.rectangle(ctx, &all, 0xFFFFFF, whiteTransparency, kShapeBlend) == 0)
            ctx->operations.fillShape(ctx);
    }
    return work;
}

void DrawShading(ImageDrawContext* ctx, const VSuperDrawSource& source, VSuperShading* shading,
                 std::int32_t degree, bool light, bool fadeOut) {
    if (source.image == nullptr) return;
    const ImageBuffer* work = shading->Compose(source.image, degree, light);
    if (work == nullptr) return;
    ImageTransferParam param = *source.transfer;
    param.source = work;
    if (fadeOut && !light)
        param.transparency = static_cast<std::uint32_t>(std::int64_t{degree} * degree / 256);
    if (param.transparency >= 256) return;
    if (ctx->operations.prepareTransfer(ctx, &param) == kDrawDone) ctx->operations.transfer(ctx);
}
