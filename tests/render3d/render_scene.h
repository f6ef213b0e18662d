// A render context bound to a small target and Z buffer of its own, for the pipeline tests: the
// target cleared to a background colour, the Z buffer to the far value; the processor flags of
// the form asked for (the SSE form by default) hold while the scene lives.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/heap/heap.h"
#include "foundation/image/image_buffer.h"
#include "foundation/system/processor.h"
#include "render3d/renderer/render_context_create.h"
#include "tests/render3d/processor_path.h"

constexpr std::uint32_t kBackground = 0x00102030;

struct RenderScene {
    explicit RenderScene(std::int32_t width = 64, std::int32_t height = 48, bool withDepth = true,
                         ProcessorPath path = ProcessorPath::kSSE)
        : path_(path) {
        ctx = CreateRenderContext();
        target = ImageCreateBuffer(kImageFormatRGB, width, height, 32, 0);
        ImageFill(target, kBackground);
        if (withDepth) {
            depth = ImageCreateBuffer(kImageFormatRGB, width, height, 32, 0);
            ImageFill(depth, kFarDepthBits);
        }
        ctx->operations.setTarget(ctx, target, nullptr, depth, nullptr);
        heap = tzkStackHeapCreate(16384, 16384);
    }
    ~RenderScene() {
        tzkStackHeapDestroy(heap);
        ctx->operations.destroy(ctx);
        ImageRelease(target);
        if (depth != nullptr) ImageRelease(depth);
    }
    RenderScene(const RenderScene&) = delete;
    RenderScene& operator=(const RenderScene&) = delete;

    std::uint32_t Pixel(std::int32_t x, std::int32_t y) const {
        return ImageGetPixel(target, x, y) & 0x00FFFFFF;
    }
    float Depth(std::int32_t x, std::int32_t y) const {
        const std::uint32_t bits = ImageGetPixel(depth, x, y);
        float z;
        static_assert(sizeof z == sizeof bits);
        __builtin_memcpy(&z, &bits, 4);
        return z;
    }
    // FNV-1a over the colour bytes of every target pixel.
    std::uint64_t Hash() const {
        std::uint64_t hash = 1469598103934665603ull;
        for (std::int32_t y = 0; y < target->height; ++y)
            for (std::int32_t x = 0; x < target->width; ++x) {
                const std::uint32_t p = Pixel(x, y);
                for (int b = 0; b < 3; ++b) hash = (hash ^ ((p >> (8 * b)) & 0xFF)) * 1099511628211ull;
            }
        return hash;
    }
    std::int32_t Count(std::uint32_t colour) const {
        std::int32_t n = 0;
        for (std::int32_t y = 0; y < target->height; ++y)
            for (std::int32_t x = 0; x < target->width; ++x) n += Pixel(x, y) == colour;
        return n;
    }
    std::vector<std::uint32_t> DepthBits() const {
        std::vector<std::uint32_t> bits;
        for (std::int32_t y = 0; y < depth->height; ++y)
            for (std::int32_t x = 0; x < depth->width; ++x) bits.push_back(ImageGetPixel(depth, x, y));
        return bits;
    }

    ScopedProcessorPath path_;
    VRenderContext* ctx = nullptr;
    ImageBuffer* target = nullptr;
    ImageBuffer* depth = nullptr;
    TZKStackHeap heap = nullptr;
};
