// An animation sprite under a filter sprite in a headless window, driven by timer messages on the
// virtual clock: what the window shows after each tick is the hand-composed picture of the frame
// that belongs to the elapsed time, re-toned where the filter lies over it.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/window/window.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/message_queue.h"
#include "platform/window_messages.h"
#include "sprite/animation/animation_sprite.h"
#include "sprite/shape/filter_sprite.h"
#include "sprite/window/window_sprite_interface.h"
#include "tests/sprite/sprite_support.h"
#include "tests/support/message_pump.h"

namespace {

constexpr std::int32_t kSide = 16;
constexpr std::uint32_t kBack = 0x00202020;
constexpr std::uint32_t kFrames[4] = {0x00400000, 0x00004000, 0x00000040, 0x00404040};
const ImageRect kFrameArea{0, 0, 7, 7};
const ImageRect kFilterArea{4, 2, 11, 9};

bool Inside(const ImageRect& r, std::int32_t x, std::int32_t y) {
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// The picture with the frame showing: 16 added to the red of whatever lies under the filter.
std::uint32_t Expected(std::int32_t frame, std::int32_t x, std::int32_t y) {
    const std::uint32_t under = Inside(kFrameArea, x, y) ? kFrames[frame] : kBack;
    return Inside(kFilterArea, x, y) ? under + 0x00100000 : under;
}

class AnimatedWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::UseWindowBackend("headless"));
        platform::UseVirtualClock(1000);
        for (const std::uint32_t colour : kFrames)
            animation.AddFrameImage(FilledImage(kImageFormatRGB, 8, 8, 0xFF000000 | colour));
        animation.SetFrameSequence({0, 1, 2, 3});
        animation.SetTotalTime(400);
        tree.CreateImage(kImageFormatRGB, kSide, kSide, 32, 0);
        tree.SetBackColor(0xFF000000 | kBack, true);
        tree.SetVisible(true);
        ImageRect all{0, 0, kSide - 1, kSide - 1};
        tree.Invalidate(&all);
        auto* filter = new VFilterSprite;
        filter->SetTone2(16, 0, 0, 0);
        filter->SetRect(kFilterArea);
        filter->SetVisible(true);
        tree.AddSprite(0, filter);
        sprite = new VAnimationSprite;
        sprite->AttachAnimation(&animation);
        sprite->SetVisible(true);
        tree.AddSprite(1, sprite);
        window.AttachInterface(&tree);
        ASSERT_EQ(window.Create("animation", 0, 0, 0, 0, kSide, kSide), nullptr);
        platform::ShowWindow(window.GetHandle(), 1);
        PumpMessages();
    }
    void TearDown() override {
        if (window.GetHandle() != 0) window.Destroy();
        PumpMessages();
        platform::UseRealClock();
    }
    // Every pixel the window shows against the hand-composed picture of the frame.
    void ExpectWindowShows(std::int32_t frame) {
        std::vector<std::uint32_t> pixels;
        int w = 0, h = 0;
        ASSERT_TRUE(platform::ReadWindowPixels(window.GetHandle(), &pixels, &w, &h));
        ASSERT_EQ(w, kSide);
        ASSERT_EQ(h, kSide);
        for (std::int32_t y = 0; y < kSide; ++y)
            for (std::int32_t x = 0; x < kSide; ++x)
                ASSERT_EQ(pixels[static_cast<std::size_t>(y * kSide + x)] & 0xFFFFFF, Expected(frame, x, y))
                    << "frame " << frame << " at " << x << ", " << y;
    }
    VZRAnimation animation;
    VWindowSpriteInterface tree;
    VWindow window;
    VAnimationSprite* sprite = nullptr;
};

}  // namespace

TEST_F(AnimatedWindow, TimerTicksOnTheVirtualClockStepThroughTheFramesAndTheFilterTonesThem) {
    ExpectWindowShows(0);
    struct Tick {
        std::uint32_t gap;
        std::int32_t frame;
    };
    // 250 ms in frame 2, 400 ms wraps to 250 again, 150 more ends the sequence on frame 0.
    const Tick ticks[] = {{250, 2}, {100, 3}, {300, 2}, {150, 0}};
    for (const Tick& tick : ticks) {
        platform::AdvanceVirtualClock(tick.gap);
        window.SendMessage(platform::WM_TIMER, kSpriteTimerId, 0);
        PumpMessages();
        ExpectWindowShows(tick.frame);
    }
}
