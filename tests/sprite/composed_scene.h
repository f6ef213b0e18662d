// A composed scene for the server's tests and benchmarks: an 800 × 600 server over an opaque
// background sprite and 50 sprites of 128 × 128 (half with soft-edged alpha, ten rotated and
// scaled, five faded), placed by a fixed sequence.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "sprite/server/sprite_server.h"

// Fills a server supplied by the caller with a fixed picture, so that a hash of the result can be
// compared between runs. The constructor sizes the server, adds the background, then fills each
// sprite through Pixel and places it with numbers from a seeded sequence. Sprite hands one back to
// be changed, and Hash reads the buffer as it stands, without redrawing it. The server must
// outlive the scene, which keeps bare pointers to it and to its sprites.
class ComposedScene {
public:
    static constexpr std::int32_t kWidth = 800, kHeight = 600, kSprites = 50, kSide = 128;

    explicit ComposedScene(VSpriteServer* server) : server_(server) {
        server_->CreateImage(kImageFormatAlphaRGB, kWidth, kHeight, 32, 0);
        server_->SetVisible(true);
        auto* background = new VImageSprite;
        background->CreateImage(kImageFormatRGB, kWidth, kHeight, 32, 0);
        for (std::int32_t y = 0; y < kHeight; ++y)
            for (std::int32_t x = 0; x < kWidth; ++x)
                ImageSetPixel(background->GetImage(), x, y,
                              static_cast<std::uint32_t>((x * 3) ^ (y * 5)) & 0x7F7F7Fu);
        background->SetVisible(true);
        server_->AddSprite(1000, background);
        std::uint32_t seed = 20;
        // The low bits of such a sequence repeat after a few steps, so they are shifted out. An
        // extra draw would shift the sprites placed after it.
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        for (std::int32_t i = 0; i < kSprites; ++i) {
            const bool alpha = i % 2 == 0;
            auto* sprite = new VImageSprite;
            sprite->CreateImage(alpha ? kImageFormatAlphaRGB : kImageFormatRGB, kSide, kSide, 32, 0);
            for (std::int32_t y = 0; y < kSide; ++y)
                for (std::int32_t x = 0; x < kSide; ++x)
                    ImageSetPixel(sprite->GetImage(), x, y, Pixel(i, x, y, alpha));
            VSpriteParam param;
            // Read back first: CreateImage has set the transfer flags from the format, and
            // SetParameter must not lose them.
            sprite->GetParameter(&param);
            // x is drawn before y. It runs from -32 to 831 and y from -32 to 631, so sprites can
            // hang over the edges.
            param.ptDstPos = {static_cast<std::int32_t>(next() % (kWidth + 64)) - 32,
                              static_cast<std::int32_t>(next() % (kHeight + 64)) - 32};
            param.ptRevCenter = {kSide / 2, kSide / 2};
            if (i % 5 == 0) {
                param.rRevAngle = static_cast<float>(i) * 21.0f;
                param.rHorzUnit = param.rVertUnit = 0.6f + static_cast<float>(i % 7) * 0.15f;
            }
            if (i % 10 == 3) param.nTransparency = 64 + i;
            sprite->SetParameter(param);
            sprite->SetVisible(true);
            server_->AddSprite(i, sprite);
            sprites_.push_back(sprite);
        }
    }

    VImageSprite* Sprite(std::int32_t i) const { return sprites_[static_cast<std::size_t>(i)]; }

    // FNV-1a over the server's buffer.
    std::uint64_t Hash() const {
        const ImageBuffer* image = server_->GetImage();
        std::uint64_t hash = 14695981039346656037u;
        for (std::int32_t y = 0; y < kHeight; ++y) {
            const std::uint8_t* row = image->pixels + static_cast<std::int64_t>(y) * image->pitch;
            // Stops after the row's 4-byte pixels, since padding counted in pitch is no part of
            // the picture.
            for (std::int32_t i = 0; i < kWidth * 4; ++i) hash = (hash ^ row[i]) * 1099511628211u;
        }
        return hash;
    }

private:
    static std::uint32_t Pixel(std::int32_t i, std::int32_t x, std::int32_t y, bool alpha) {
        const auto r = static_cast<std::uint32_t>((x * 2 + i * 37) & 0xFF);
        const auto g = static_cast<std::uint32_t>((y * 2 + i * 71) & 0xFF);
        const auto b = static_cast<std::uint32_t>(((x + y) + i * 13) & 0xFF);
        if (!alpha) return 0xFF000000u | r << 16 | g << 8 | b;
        const std::int32_t dx = x - kSide / 2, dy = y - kSide / 2;
        const auto distance = static_cast<std::int32_t>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
        // Solid inside 40 pixels of the centre, then fading to 0 at 64: distance 52 gives 12 · 255
        // / 24 = 127.
        const std::uint32_t a = distance < 40    ? 255
                                : distance >= 64 ? 0
                                                 : static_cast<std::uint32_t>((64 - distance) * 255 / 24);
        // The colours are premultiplied by alpha: red 200 at alpha 127 is stored as 99.
        return a << 24 | (r * a / 255) << 16 | (g * a / 255) << 8 | b * a / 255;
    }

    VSpriteServer* server_;
    std::vector<VImageSprite*> sprites_;  // owned by the server
};
