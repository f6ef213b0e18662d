// A 32-bit target image with a render context over it, for drawing the SuperSprite's effects
// without a window, and a small opaque test image with a distinct colour per pixel.
#pragma once
#include <cstdint>

#include "graphics/draw/image_transfer.h"
#include "render3d/renderer/render_context_create.h"

class EffectCanvas {
public:
    EffectCanvas(std::int32_t width, std::int32_t height, std::uint32_t background = 0)
        : target_(ImageCreateBuffer(kImageFormatRGB, width, height, 32, 0)), render_(CreateRenderContext()) {
        ImageFill(target_, background);
        render_->operations.setTarget(render_, target_, nullptr, nullptr, nullptr);
    }
    ~EffectCanvas() {
        RenderDestroy(render_);
        ImageRelease(target_);
    }
    EffectCanvas(const EffectCanvas&) = delete;
    EffectCanvas& operator=(const EffectCanvas&) = delete;

    VRenderContext* Render() const { return render_; }
    const ImageBuffer* Target() const { return target_; }
    // Binds the target again with a clip (null: all of it) and a Z buffer (borrowed, or null).
    void Bind(const ImageRect* clip, ImageBuffer* depth) {
        render_->operations.setTarget(render_, target_, clip, depth, nullptr);
    }
    ImageDrawContext* Draw() const { return render_->operations.getDrawContext(render_); }
    std::uint32_t At(std::int32_t x, std::int32_t y) const { return ImageGetPixel(target_, x, y) & 0xFFFFFF; }
    // FNV-1a over the colours: pinned once a test has checked its pixels by hand.
    std::uint64_t Hash() const {
        std::uint64_t hash = 14695981039346656037u;
        for (std::int32_t y = 0; y < target_->height; ++y)
            for (std::int32_t x = 0; x < target_->width; ++x) hash = (hash ^ At(x, y)) * 1099511628211u;
        return hash;
    }

private:
    ImageBuffer* target_;
    VRenderContext* render_;
};

// An opaque image whose pixel (x, y) is 0x00yyxx scaled so that neighbours differ.
inline ImageBuffer* MakeGradientImage(std::int32_t width, std::int32_t height) {
    ImageBuffer* image = ImageCreateBuffer(kImageFormatRGB, width, height, 32, 0);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            ImageSetPixel(image, x, y, static_cast<std::uint32_t>((y * 8) << 8 | (x * 8)) | 0x400000u);
    return image;
}
inline std::uint32_t GradientAt(std::int32_t x, std::int32_t y) {
    return static_cast<std::uint32_t>((y * 8) << 8 | (x * 8)) | 0x400000u;
}

// The untransformed draw block of an image sprite placed at (x, y).
inline ImageTransferParam PlainSpriteTransfer(const ImageBufferInfo* image, std::int32_t x, std::int32_t y) {
    ImageTransferParam transfer{};
    transfer.flags = kTransferFixed;
    transfer.x = x * 65536;
    transfer.y = y * 65536;
    transfer.source = image;
    transfer.colour2 = 0xFFFFFF;
    return transfer;
}
