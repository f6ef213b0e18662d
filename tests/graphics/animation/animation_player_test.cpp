// The animation player on the virtual clock: every frame shown once when presentation keeps up,
// frames skipped forward only (landing on due key frames) when it falls behind, the play ending
// with the last frame, a stop ending it with 4, and frames handed over and shown in a headless
// window the right way up.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "foundation/image/image_buffer_layout.h"
#include "graphics/animation/animation_player.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "platform/window_messages.h"
#include "tests/codec/animation_fixtures.h"

namespace {

// Presents nothing: notes the frame and the play time, and spends `presentCost` ms per frame.
class RecordingPlayer : public JVKAnimationPlayer {
public:
    std::int32_t PresentFrame(platform::WindowHandle, std::int32_t, std::int32_t, const ImageSize*,
                              VZRDrawImage*, const ImageBufferInfo* image, std::uint32_t wait) override {
        shown.push_back(GetCurrentFrameIndex());
        EXPECT_NE(image, nullptr);
        if (stopAt != 0 && shown.size() == stopAt) StopAnimation();
        platform::AdvanceVirtualClock(presentCost);
        if (wait > presentCost) WaitTime(wait - presentCost);
        return 0;
    }
    std::int32_t WaitTime(std::uint32_t milliseconds) override {
        platform::AdvanceVirtualClock(milliseconds);
        return 0;
    }
    std::vector<std::uint32_t> shown;
    std::uint32_t presentCost = 0;
    std::size_t stopAt = 0;
};

class AnimationPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        platform::UseVirtualClock(1000);
        std::vector<TestImage> frames = NearlyStillFrames(16, 16, 12);
        AnimationSettings settings{LosslessInfo(16, 16, 32, 1, kJVKHuffmanCode, 3)};
        settings.keyFrameInterval = 3;
        settings.totalTime = 1200;  // 100 ms a frame
        bytes_ = WriteAnimation(frames, settings);
        ASSERT_FALSE(bytes_.empty());
        file_.Open(bytes_.data(), static_cast<std::uint32_t>(bytes_.size()));
    }
    void TearDown() override { platform::UseRealClock(); }

    std::vector<std::uint8_t> bytes_;
    VMemoryFile file_;
};

TEST_F(AnimationPlayer, ShowsEveryFrameOnceWhenItKeepsUp) {
    RecordingPlayer player;
    ASSERT_EQ(player.OpenAnimation(&file_, nullptr, 0, 0), nullptr);
    EXPECT_EQ(player.PlayAnimation(0, 0, 0, nullptr, 0, nullptr), 0);
    const std::vector<std::uint32_t> expected = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_EQ(player.shown, expected);
}

TEST_F(AnimationPlayer, FallingBehindSkipsForwardToDueKeyFramesAndEndsOnTheLast) {
    for (const std::uint32_t cost : {150u, 350u, 5000u}) {
        RecordingPlayer player;
        player.presentCost = cost;
        file_.Seek(0, kSeekBegin);
        ASSERT_EQ(player.OpenAnimation(&file_, nullptr, cost == 350 ? 4 : 0, 0), nullptr);
        EXPECT_EQ(player.PlayAnimation(0, 0, 0, nullptr, 0, nullptr), 0) << cost;
        ASSERT_FALSE(player.shown.empty());
        EXPECT_EQ(player.shown.front(), 0u);
        EXPECT_EQ(player.shown.back(), 11u) << cost;
        for (std::size_t i = 1; i < player.shown.size(); ++i) {
            EXPECT_GT(player.shown[i], player.shown[i - 1]) << cost;
            // A jump of more than one frame lands on a key frame.
            if (player.shown[i] > player.shown[i - 1] + 1 && player.shown[i] != 11) {
                EXPECT_EQ(player.shown[i] % 3, 0u) << cost << " at " << player.shown[i];
            }
        }
        EXPECT_LT(player.shown.size(), 12u) << cost;
    }
}

TEST_F(AnimationPlayer, AStopEndsThePlayWithFour) {
    RecordingPlayer player;
    player.stopAt = 3;
    ASSERT_EQ(player.OpenAnimation(&file_, nullptr, 0, 0), nullptr);
    EXPECT_EQ(player.PlayAnimation(0, 0, 0, nullptr, 0, nullptr), 4);
    EXPECT_EQ(player.shown.size(), 3u);
    // The frame on show when the stop came stays the current one: a movie stopped and saved
    // reopens on the frame the player saw, not on one never shown.
    EXPECT_EQ(player.GetCurrentFrameIndex(), 2u);
    // The stop is spent: the next play goes on from where it stopped.
    EXPECT_EQ(player.PlayAnimation(0, 0, 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(player.shown.back(), 11u);
}

// Notes the first pixel of each frame's top and bottom rows, then presents it through the player's
// own presentation on the virtual clock.
class PresentingPlayer : public JVKAnimationPlayer {
public:
    std::int32_t PresentFrame(platform::WindowHandle window, std::int32_t x, std::int32_t y,
                              const ImageSize* size, VZRDrawImage* device, const ImageBufferInfo* image,
                              std::uint32_t wait) override {
        ends.push_back({RowColour(image, 0), RowColour(image, image->height - 1)});
        return JVKAnimationPlayer::PresentFrame(window, x, y, size, device, image, wait);
    }
    std::int32_t WaitTime(std::uint32_t milliseconds) override {
        platform::AdvanceVirtualClock(milliseconds);
        return 0;
    }
    static std::uint32_t RowColour(const ImageBufferInfo* image, std::int32_t y) {
        std::uint32_t colour;
        std::memcpy(&colour, ImageRow(image, y), 4);
        return colour & 0xFFFFFF;
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ends;
};

std::intptr_t Quiet(const platform::Message& m, void*) {
    return platform::DefWindowProc(m);
}

TEST(AnimationPlayerOrientation, FramesReachThePresentationAndTheWindowTopRowFirst) {
    constexpr std::uint32_t kTop = 0xC02010, kBottom = 0x1030E0;
    constexpr std::int32_t kX = 2, kY = 3;
    ASSERT_TRUE(platform::UseWindowBackend("headless"));
    platform::UseVirtualClock(1000);
    std::vector<TestImage> frames = TopAndBottomFrames(8, 6, 3, kTop, kBottom);
    AnimationSettings settings{LosslessInfo(8, 6, 32, 1, kJVKHuffmanCode, 3)};
    settings.totalTime = 30;
    std::vector<std::uint8_t> bytes = WriteAnimation(frames, settings);
    ASSERT_FALSE(bytes.empty());
    VMemoryFile file;
    file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    platform::WindowDesc desc;
    desc.width = 12;
    desc.height = 10;
    const platform::WindowHandle window = platform::CreateWindow(desc, &Quiet, nullptr);
    ASSERT_NE(window, 0u);

    PresentingPlayer player;
    ASSERT_EQ(player.OpenAnimation(&file, nullptr, 0, 0), nullptr);
    EXPECT_EQ(player.PlayAnimation(window, kX, kY, nullptr, 0, nullptr), 0);
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    EXPECT_TRUE(platform::ReadWindowPixels(window, &pixels, &width, &height));
    platform::DestroyWindow(window);
    platform::UseRealClock();

    ASSERT_EQ(player.ends.size(), 3u);
    for (const auto& [top, bottom] : player.ends) {
        EXPECT_EQ(top, kTop);
        EXPECT_EQ(bottom, kBottom);
    }
    ASSERT_EQ(width, 12);
    const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * width + x)] & 0xFFFFFF; };
    for (int x = kX; x < kX + 8; ++x) {
        EXPECT_EQ(at(x, kY), kTop) << x;
        EXPECT_EQ(at(x, kY + 2), kTop) << x;
        EXPECT_EQ(at(x, kY + 3), kBottom) << x;
        EXPECT_EQ(at(x, kY + 5), kBottom) << x;
    }
}

}  // namespace
