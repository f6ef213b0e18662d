// The picture a headless window presented, read pixel by pixel and hashed, for the window tests
// of sprites (which also run the thread's queued messages).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/window.h"
#include "tests/support/message_pump.h"

// The last picture a window presented, as 0xRRGGBB values.
struct WindowPicture {
    // False when the window presented nothing.
    bool Read(platform::WindowHandle window) {
        return platform::ReadWindowPixels(window, &pixels, &width, &height);
    }
    std::uint32_t At(std::int32_t x, std::int32_t y) const {
        return pixels[static_cast<std::size_t>(y * width + x)] & 0xFFFFFFu;
    }
    // FNV-1a over the colours: pinned once a test has checked its pixels by hand.
    std::uint64_t Hash() const {
        std::uint64_t hash = 14695981039346656037u;
        for (const std::uint32_t p : pixels) hash = (hash ^ (p & 0xFFFFFF)) * 1099511628211u;
        return hash;
    }

    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
};
