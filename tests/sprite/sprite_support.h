// Helpers of the sprite tests: a server that records what its children report, a plain sprite
// with a chosen rectangle that counts its drawing, and images filled with one value.
#pragma once
#include <cstdint>
#include <vector>

#include "sprite/server/sprite_server.h"

// Records every rectangle reported to it before handling it as a server does.
class RecordingServer : public VSpriteServer {
public:
    bool Invalidate(ImageRect* rect) override {
        reports.push_back(rect != nullptr ? *rect : ImageRect{0, 0, -1, -1});
        nullReports += rect == nullptr ? 1 : 0;
        return VSpriteServer::Invalidate(rect);
    }
    std::vector<ImageRect> reports;
    int nullReports = 0;
};

// A sprite with a fixed rectangle and optional opaque rectangle that counts its drawing.
class CountingSprite : public VSprite {
public:
    explicit CountingSprite(ImageRect rect, bool opaque = false) : rect_(rect), opaque_(opaque) {
        SetVisible(true);
    }
    void GetRect(ImageRect* rect) const override { *rect = rect_; }
    bool GetOpaqueRect(ImageRect* rect) const override {
        if (opaque_) *rect = rect_;
        return opaque_;
    }
    void Draw(VRenderContext*) override { ++draws; }
    int draws = 0;

private:
    ImageRect rect_;
    bool opaque_;
};

inline ImageBuffer* FilledImage(std::uint32_t format, std::int32_t width, std::int32_t height,
                                std::uint32_t value) {
    ImageBuffer* image = ImageCreateBuffer(format, width, height, format == 2 ? 8 : 32, 0);
    ImageFill(image, value);
    return image;
}

inline bool operator==(const ImageRect& a, const ImageRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
