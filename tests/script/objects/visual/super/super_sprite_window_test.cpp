// A SuperSprite in a headless window's sprite tree, stepped by the window's timer on the virtual
// clock: what the window shows after each tick is the hand-computed picture of the effect at the
// degree the steps reached, then pinned by its hash.
#include <gtest/gtest.h>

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
constexpr std::uint32_t kImage = 0x403020;
const ImageRect kPlaced{4, 5, 13, 12};  // the 10 × 8 image at (4, 5)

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
        ASSERT_TRUE(platform::UseWindowBackend("headless"));
        platform::UseVirtualClock(5000);
        tree.CreateImage(kImageFormatRGB, kWidth, kHeight, 32, 0);
        tree.SetBackColor(0xFF000000 | kBack, true);
        tree.SetVisible(true);
        ImageRect all{0, 0, kWidth - 1, kHeight - 1};
        tree.Invalidate(&all);
        sprite.CreateImage(kImageFormatRGB, 10, 8, 32, 0);
        ImageFill(sprite.GetImage(), kImage);
        sprite.SetPosition(kPlaced.left, kPlaced.top);
        sprite.SetVisible(true);
        VSuperEffectParam param;
        param.type = kEffectFilterLight;
        param.interval = 100;
        param.degreeStep = 16;
        sprite.ApplyEffect(param);
        tree.AddSprite(0, &sprite);
        window.AttachInterface(&tree);
        ASSERT_EQ(window.Create("super", 0, 0, 0, 0, kWidth, kHeight), nullptr);
        platform::ShowWindow(window.GetHandle(), 1);
        PumpMessages();
    }
    void TearDown() override {
        tree.DetachSprite(&sprite);
        if (window.GetHandle() != 0) window.Destroy();
        PumpMessages();
        platform::UseRealClock();
        SetGlobalAnimationFlags(7, 0xFFFFFFFF);
    }
    // Every pixel against the image lightened by the degree over the background; the hash.
    std::uint64_t ExpectWindowShows(std::int32_t degree) {
        std::vector<std::uint32_t> pixels;
        int w = 0, h = 0;
        EXPECT_TRUE(platform::ReadWindowPixels(window.GetHandle(), &pixels, &w, &h));
        EXPECT_EQ(w, kWidth);
        EXPECT_EQ(h, kHeight);
        std::uint64_t hash = 14695981039346656037u;
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x) {
                const bool inside =
                    x >= kPlaced.left && x <= kPlaced.right && y >= kPlaced.top && y <= kPlaced.bottom;
                const std::uint32_t pixel = pixels[static_cast<std::size_t>(y * w + x)] & 0xFFFFFF;
                EXPECT_EQ(pixel, inside ? AddSaturated(kImage, degree) : kBack) << "at " << x << ", " << y;
                hash = (hash ^ pixel) * 1099511628211u;
            }
        return hash;
    }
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
    const struct {
        std::uint32_t gap;
        std::int32_t degree;
        std::uint64_t hash;
    } ticks[] = {
        {0, 0, 9945061027037430053u},   {350, 48, 4855830764027446053u},  {40, 48, 4855830764027446053u},
        {60, 64, 2371094477546316069u}, {1000, 224, 126601166879418837u},
    };
    for (const auto& tick : ticks) {
        if (tick.gap != 0) Tick(tick.gap);
        EXPECT_EQ(sprite.GetBlendDegreeValue(), tick.degree);
        EXPECT_EQ(ExpectWindowShows(tick.degree), tick.hash) << "at degree " << tick.degree;
    }
    // With effect animation off the next step sets the degree back to 0.
    SetGlobalAnimationFlags(0, 4);
    Tick(100);
    EXPECT_EQ(sprite.GetBlendDegreeValue(), 0);
    ExpectWindowShows(0);
}

}  // namespace
