// A SuperSprite in a headless window's sprite tree, stepped by the window's timer on the virtual
// clock: what the window shows after each tick is the hand-computed picture of the effect at the
// degree the steps reached, then pinned by its hash.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "graphics/window/window.h"
#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "platform/window_messages.h"
#include "script/objects/visual/super/qs_super_sprite.h"
#include "sprite/window/window_sprite_interface.h"
#include "tests/support/message_pump.h"

namespace {

constexpr std::int32_t kWidth = 24, kHeight = 16;
constexpr std::uint32_t kBack = 0x202020;
const ImagePoint kPlaced{4, 5};  // where the 10 × 8 image lies
constexpr std::int32_t kImageWidth = 10, kImageHeight = 8;

// A distinct colour for every pixel of the image.
std::uint32_t ImageAt(std::int32_t u, std::int32_t v) {
    // Green encodes the column and blue the row in steps of 16, at most 144 and 112 for this
    // image, so neither spills into the next channel. The fixed red of 0x40 keeps every pixel
    // different from the background.
    return 0x400000u | static_cast<std::uint32_t>(u * 16) << 8 | static_cast<std::uint32_t>(v * 16);
}
bool InImage(std::int32_t u, std::int32_t v) {
    return u >= 0 && v >= 0 && u < kImageWidth && v < kImageHeight;
}

// Adds to each channel on its own and stops at 255, for example 0x40 + 224 = 288 becomes 255.
// There is no lower bound, so the amount must not be negative.
std::uint32_t AddSaturated(std::uint32_t colour, std::int32_t add) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::int32_t c = static_cast<std::int32_t>(colour >> shift & 0xFF) + add;
        out |= static_cast<std::uint32_t>(c > 255 ? 255 : c) << shift;
    }
    return out;
}

class SuperSpriteWindow : public testing::Test {
protected:
    void SetUp() override {
        // The backend and the virtual clock are chosen before the window exists, so that its
        // creation and every later time reading use them.
        ASSERT_TRUE(platform::UseWindowBackend("headless"));
        platform::UseVirtualClock(5000);
        tree.CreateImage(kImageFormatRGB, kWidth, kHeight, 32, 0);
        tree.SetBackColor(0xFF000000 | kBack, true);
        tree.SetVisible(true);
        ImageRect all{0, 0, kWidth - 1, kHeight - 1};
        tree.Invalidate(&all);
        sprite.CreateImage(kImageFormatRGB, kImageWidth, kImageHeight, 32, 0);
        for (std::int32_t v = 0; v < kImageHeight; ++v)
            for (std::int32_t u = 0; u < kImageWidth; ++u)
                ImageSetPixel(sprite.GetImage(), u, v, ImageAt(u, v));
        sprite.SetPosition(kPlaced.x, kPlaced.y);
        sprite.SetVisible(true);
        tree.AddSprite(0, &sprite);
        window.AttachInterface(&tree);
        ASSERT_EQ(window.Create("super", 0, 0, 0, 0, kWidth, kHeight), nullptr);
        platform::ShowWindow(window.GetHandle(), 1);
        // Delivers the messages that creating and showing the window left waiting, so each test
        // starts from a settled window.
        PumpMessages();
    }
    void TearDown() override {
        // Members are destroyed in reverse order, the sprite before the tree, so the tree must let
        // go of it first.
        tree.DetachSprite(&sprite);
        // gtest runs TearDown even after a failed ASSERT in SetUp, so the window may not exist.
        if (window.GetHandle() != 0) window.Destroy();
        PumpMessages();
        platform::UseRealClock();
        SetGlobalAnimationFlags(7, 0xFFFFFFFF);
    }
    // Every pixel against the hand-computed picture (image coordinates relative to the placed
    // image; the background where it answers kBack); the hash of what the window shows.
    std::uint64_t ExpectWindowShows(const std::function<std::uint32_t(std::int32_t, std::int32_t)>& picture) {
        std::vector<std::uint32_t> pixels;
        int w = 0, h = 0;
        EXPECT_TRUE(platform::ReadWindowPixels(window.GetHandle(), &pixels, &w, &h));
        EXPECT_EQ(w, kWidth);
        EXPECT_EQ(h, kHeight);
        // The pixels go into the hash row by row, each as one 24-bit value; the multiplication
        // wraps at 64 bits. The top byte is masked off first, so it affects neither the comparison
        // nor the hash.
        std::uint64_t hash = 14695981039346656037u;
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x) {
                const std::uint32_t pixel = pixels[static_cast<std::size_t>(y * w + x)] & 0xFFFFFF;
                EXPECT_EQ(pixel, picture(x - kPlaced.x, y - kPlaced.y)) << "at " << x << ", " << y;
                hash = (hash ^ pixel) * 1099511628211u;
            }
        return hash;
    }
    // The clock moves before the timer message, so the handler sees the new time. The message is
    // sent directly instead of waiting for a real timer, and pumping afterwards lets the window
    // repaint before its pixels are read.
    void Tick(std::uint32_t milliseconds) {
        platform::AdvanceVirtualClock(milliseconds);
        window.SendMessage(platform::WM_TIMER, kSpriteTimerId, 0);
        PumpMessages();
    }

    VWindowSpriteInterface tree;
    VQSSuperSprite sprite;
    VWindow window;
};

TEST_F(SuperSpriteWindow, TimerTicksStepTheFilterDegreeAndTheWindowShowsIt) {
    VSuperEffectParam param;
    param.type = kEffectFilterLight;
    param.interval = 100;
    param.degreeStep = 16;
    sprite.ApplyEffect(param);
    const auto lightened = [](std::int32_t degree) {
        return [degree](std::int32_t u, std::int32_t v) {
            return InImage(u, v) ? AddSaturated(ImageAt(u, v), degree) : kBack;
        };
    };
    // Time left over carries from tick to tick. 350 ms give three steps to 48 with 50 left; 40
    // more make 90 and no step, hence the same hash; 60 make 150 and one step to 64; 1000 on top
    // of the remaining 50 give ten steps, 64 + 160 = 224, where the red channel saturates.
    const struct {
        std::uint32_t gap;
        std::int32_t degree;
        std::uint64_t hash;
    } ticks[] = {
        {0, 0, 14372083640189726501u},  {350, 48, 1536949719767164453u},   {40, 48, 1536949719767164453u},
        {60, 64, 5174579340194653989u}, {1000, 224, 8777338248228890777u},
    };
    for (const auto& tick : ticks) {
        Tick(tick.gap);
        EXPECT_EQ(sprite.GetBlendDegreeValue(), tick.degree);
        EXPECT_EQ(ExpectWindowShows(lightened(tick.degree)), tick.hash) << "at degree " << tick.degree;
    }
    // With effect animation off the next step sets the degree back to 0.
    SetGlobalAnimationFlags(0, 4);
    // The 50 ms left over and these 100 make one step.
    Tick(100);
    EXPECT_EQ(sprite.GetBlendDegreeValue(), 0);
    ExpectWindowShows(lightened(0));
}

TEST_F(SuperSpriteWindow, TimerTicksScrollTheTilesAcrossTheView) {
    VSuperEffectParam param;
    param.type = kEffectTileImage;
    param.interval = 100;
    param.speed = {3, -5};
    // From (4, 5) a view of 20 × 11 reaches exactly to the right and bottom edges of the 24 × 16
    // window.
    param.view = {20, 11};
    sprite.ApplyEffect(param);
    // Offsets wrap by the 10 × 8 image size into the range at or below 0. The first step gives x 3
    // - 10 = -7 and y -5. The 350 ms give three more: x goes -4, -1, then 2 - 10 = -8; y goes -10
    // + 8 = -2, -7, then -12 + 8 = -4.
    const struct {
        std::uint32_t gap;
        ImagePoint offset;
        std::uint64_t hash;
    } ticks[] = {{0, {0, 0}, 3393865999794882725u},
                 {100, {-7, -5}, 14160946497771213541u},
                 {350, {-8, -4}, 500480778844960037u}};
    for (const auto& tick : ticks) {
        Tick(tick.gap);
        EXPECT_EQ(sprite.GetScrollOffset().x, tick.offset.x);
        EXPECT_EQ(sprite.GetScrollOffset().y, tick.offset.y);
        const ImagePoint o = tick.offset;
        const std::uint64_t hash = ExpectWindowShows([o](std::int32_t u, std::int32_t v) {
            if (u < 0 || v < 0 || u >= 20 || v >= 11) return kBack;
            // The offset is never positive, so the differences are not negative and the remainder
            // is a valid column or row: with offset -7 the view's left edge shows image column 7.
            return ImageAt((u - o.x) % kImageWidth, (v - o.y) % kImageHeight);
        });
        EXPECT_EQ(hash, tick.hash) << "at offset " << o.x << ", " << o.y;
    }
}

}  // namespace
