// The compositing scene: an 800×600 target with alpha redrawn whole each frame, an opaque
// background copied in and then 50 sprites of 128×128 drawn over it: half of them with alpha
// (a soft-edged disc, colour multiplied by alpha), half opaque, ten rotated and scaled with
// bilinear sampling and five faded. Shared by the hash test and the benchmark.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "foundation/image/image_buffer.h"
#include "graphics/draw/image_transfer.h"

// Owns its images and draw context from construction to destruction. All content comes from fixed
// formulas and a fixed seed, so two scenes built under the same processor flags can be compared by
// Hash after Draw.
class CompositingScene {
public:
    static constexpr std::int32_t kWidth = 800, kHeight = 600, kSprites = 50, kSide = 128;

    CompositingScene()
        : target_(ImageCreateBuffer(kImageFormatAlpha | kImageFormatRGB, kWidth, kHeight, 32, 0)),
          background_(ImageCreateBuffer(kImageFormatRGB, kWidth, kHeight, 32, 0)),
          ctx_(ImageCreateDrawContext()) {
        // Both products stay below 4096, so red is 0 and the pattern lies in blue and green. For x
        // = 100, y = 10: 300 ^ 50 = 286, which is 0x00011E after the mask.
        for (std::int32_t y = 0; y < kHeight; ++y)
            for (std::int32_t x = 0; x < kWidth; ++x)
                ImageSetPixel(background_, x, y, static_cast<std::uint32_t>((x * 3) ^ (y * 5)) & 0x7F7F7Fu);
        std::uint32_t seed = 20;
        // A linear congruential generator that relies on unsigned wrap-around. The low eight bits
        // are dropped because they repeat with short periods.
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        for (std::int32_t i = 0; i < kSprites; ++i) {
            const bool alpha = i % 2 == 0;
            ImageBuffer* sprite = ImageCreateBuffer(
                alpha ? kImageFormatAlpha | kImageFormatRGB : kImageFormatRGB, kSide, kSide, 32, 0);
            for (std::int32_t y = 0; y < kSide; ++y)
                for (std::int32_t x = 0; x < kSide; ++x)
                    ImageSetPixel(sprite, x, y, SpritePixel(i, x, y, alpha));
            // x falls in -96..767 and y in -96..567, so an untransformed sprite may be clipped at
            // an edge but keeps at least 32 columns and rows inside the target. The braces fix the
            // order of the two next() calls, x before y; parentheses would leave it open and the
            // hash could change.
            Placement placement{sprite,
                                static_cast<std::int32_t>(next() % (kWidth + 64)) - 96,
                                static_cast<std::int32_t>(next() % (kHeight + 64)) - 96,
                                0,
                                {1, 0, 0, 1},
                                false};
            // Multiples of five are both even and odd, so five of these sprites have alpha and
            // five are opaque.
            if (i % 5 == 0) {  // ten rotated and scaled
                const float angle = static_cast<float>(i) * 0.37f,
                            scale = 0.6f + static_cast<float>(i % 7) * 0.15f;
                placement.matrix[0] = scale * std::cos(angle);
                placement.matrix[1] = scale * std::sin(angle);
                placement.matrix[2] = -scale * std::sin(angle);
                placement.matrix[3] = scale * std::cos(angle);
                placement.transformed = true;
            }
            // Sprites 3, 13, 23, 33 and 43 get values from 67 to 107. They are odd and not
            // multiples of five, hence opaque and untransformed.
            if (i % 10 == 3) placement.transparency = 64 + static_cast<std::uint32_t>(i);  // five faded
            placements_.push_back(placement);
        }
    }
    // The context goes first, while the images that Draw handed to it still exist.
    ~CompositingScene() {
        ctx_->operations.destroy(ctx_);
        for (Placement& p : placements_) ImageRelease(p.sprite);
        ImageRelease(background_);
        ImageRelease(target_);
    }
    // A copy would hold the same raw pointers and release them a second time.
    CompositingScene(const CompositingScene&) = delete;
    CompositingScene& operator=(const CompositingScene&) = delete;

    // One frame; false when a transfer did not draw.
    bool Draw() {
        ctx_->operations.setTarget(ctx_, target_, nullptr, nullptr);
        ctx_->operations.setBlendFlags(ctx_, kDrawSmooth);
        ImageTransferParam p{};
        p.source = background_;
        if (!Transfer(p)) return false;
        for (const Placement& placement : placements_) {
            // Starts from zeros again so that nothing from the previous sprite, such as its
            // matrix, carries over.
            p = ImageTransferParam{};
            p.flags = kTransferAlpha;
            p.x = placement.x;
            p.y = placement.y;
            p.source = placement.sprite;
            p.transparency = placement.transparency;
            // Points into placements_, which does not change after construction, so the pointer
            // outlives the transfer.
            p.matrix = placement.transformed ? placement.matrix : nullptr;
            if (!Transfer(p)) return false;
        }
        return true;
    }

    const ImageBuffer* Target() const { return target_; }

    // FNV-1a over the target's rows.
    std::uint64_t Hash() const {
        std::uint64_t hash = 14695981039346656037u;
        for (std::int32_t y = 0; y < kHeight; ++y) {
            // Steps by pitch but hashes just the 3200 pixel bytes of a row, so padding cannot
            // affect the result. The wide cast keeps the product from overflowing 32 bits.
            const std::uint8_t* row = target_->pixels + static_cast<std::int64_t>(y) * target_->pitch;
            for (std::int32_t i = 0; i < kWidth * 4; ++i) hash = (hash ^ row[i]) * 1099511628211u;
        }
        return hash;
    }

private:
    // A plain record without a destructor, so the vector can copy it while growing; the scene
    // releases the sprite. The matrix counts only when transformed is set.
    struct Placement {
        ImageBuffer* sprite;
        std::int32_t x, y;
        std::uint32_t transparency;
        float matrix[4];
        bool transformed;
    };

    // A soft-edged disc with colour multiplied by its alpha, or an opaque pattern.
    static std::uint32_t SpritePixel(std::int32_t i, std::int32_t x, std::int32_t y, bool alpha) {
        const auto r = static_cast<std::uint32_t>((x * 2 + i * 37) & 0xFF);
        const auto g = static_cast<std::uint32_t>((y * 2 + i * 71) & 0xFF);
        const auto b = static_cast<std::uint32_t>(((x + y) + i * 13) & 0xFF);
        if (!alpha) return 0xFF000000u | r << 16 | g << 8 | b;
        const std::int32_t dx = x - kSide / 2, dy = y - kSide / 2;
        const std::int32_t distance =
            static_cast<std::int32_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
        // The ramp meets the full disc without a step: distance 40 gives 24 * 255 / 24 = 255, 52
        // gives 127 and 63 gives 10. Testing for 64 first keeps the difference positive before the
        // unsigned cast.
        const std::uint32_t a = distance < 40    ? 255
                                : distance >= 64 ? 0
                                                 : static_cast<std::uint32_t>((64 - distance) * 255 / 24);
        return a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | b * a / 255;
    }

    bool Transfer(const ImageTransferParam& p) {
        // The transfer runs only if its preparation returned 0; a failure of either gives false.
        return ctx_->operations.prepareTransfer(ctx_, &p) == 0 && ctx_->operations.transfer(ctx_) == 0;
    }

    ImageBuffer* target_;
    ImageBuffer* background_;
    ImageDrawContext* ctx_;
    std::vector<Placement> placements_;
};
