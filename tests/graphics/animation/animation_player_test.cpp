// The animation player on the virtual clock: every frame shown once when presentation keeps up,
// frames skipped forward only (landing on due key frames) when it falls behind, the play ending
// with the last frame, and a stop ending it with 4.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/animation/animation_player.h"
#include "platform/clock.h"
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
    // The stop is spent: the next play goes on from where it stopped.
    EXPECT_EQ(player.PlayAnimation(0, 0, 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(player.shown.back(), 11u);
}

}  // namespace
