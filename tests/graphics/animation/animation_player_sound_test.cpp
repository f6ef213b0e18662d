// The animation player with a sound device: the mixer in memory mode plays the animation's sound,
// and the frames follow the sound's play position rather than the clock; the sound stops with the
// last frame and with a stop.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/animation/animation_player.h"
#include "platform/clock.h"
#include "sound/mixer/wave_mixing_server.h"
#include "tests/codec/animation_sound_fixtures.h"

namespace {

constexpr std::uint32_t kMixRate = 44100;

// Presents nothing: notes the frame and the play time when it is shown. Time passes only for the
// sound: presenting costs `presentCost` ms of it, waiting the time waited.
class SoundRecordingPlayer : public JVKAnimationPlayer {
public:
    explicit SoundRecordingPlayer(VWaveMixingServer* mixer) : mixer_(mixer) {}
    std::int32_t PresentFrame(platform::WindowHandle, std::int32_t, std::int32_t, const ImageSize*,
                              VZRDrawImage*, const ImageBufferInfo* image, std::uint32_t wait) override {
        shown.push_back(GetCurrentFrameIndex());
        times.push_back(GetPlayTime());
        EXPECT_NE(image, nullptr);
        if (stopAt != 0 && shown.size() == stopAt) StopAnimation();
        WaitTime(presentCost);
        if (wait > presentCost) WaitTime(wait - presentCost);
        return 0;
    }
    std::int32_t WaitTime(std::uint32_t milliseconds) override {
        mixer_->AdvanceMemoryStream(milliseconds * kMixRate / 1000);
        return 0;
    }
    std::vector<std::uint32_t> shown;
    std::vector<std::uint32_t> times;
    std::uint32_t presentCost = 0;
    std::size_t stopAt = 0;

private:
    VWaveMixingServer* mixer_;
};

class AnimationPlayerSound : public ::testing::TestWithParam<std::int32_t> {
protected:
    void SetUp() override {
        platform::UseVirtualClock(1000);
        bytes_ = WriteAnimationWithSound(AnimationSoundSamples());
        ASSERT_FALSE(bytes_.empty());
        file_.Open(bytes_.data(), static_cast<std::uint32_t>(bytes_.size()));
        ASSERT_EQ(mixer_.OpenMemoryStream(&sink_, 50, 33, kMixRate, 2, 16), nullptr);
    }
    void TearDown() override {
        mixer_.Close();
        platform::UseRealClock();
    }

    std::vector<std::uint8_t> bytes_;
    VMemoryFile file_;
    VStreamBuffer sink_;
    VWaveMixingServer mixer_;
};

TEST_P(AnimationPlayerSound, FramesFollowTheSoundClock) {
    // The clock stands still: only the sound tells the player that time passes.
    for (const std::uint32_t cost : {0u, 150u, 350u}) {
        SoundRecordingPlayer player(&mixer_);
        player.presentCost = cost;
        file_.Seek(0, kSeekBegin);
        ASSERT_EQ(player.OpenAnimation(&file_, &mixer_, GetParam(), 0), nullptr);
        ASSERT_TRUE(player.IsSoundOpened());
        EXPECT_EQ(player.PlayAnimation(0, 0, 0, nullptr, 0, nullptr), 0) << cost;
        ASSERT_FALSE(player.shown.empty());
        EXPECT_EQ(player.shown.front(), 0u);
        EXPECT_EQ(player.shown.back(), kSoundFrames - 1) << cost;
        if (cost == 0) {
            EXPECT_EQ(player.shown.size(), kSoundFrames);
        } else {
            EXPECT_LT(player.shown.size(), kSoundFrames) << cost;
        }
        for (std::size_t i = 1; i < player.shown.size(); ++i) {
            EXPECT_GT(player.shown[i], player.shown[i - 1]) << cost;
            // A frame is shown for the time before it is due (a skip lands up to half a frame
            // further), once the sound has reached that time, and not long after.
            const std::uint32_t due = player.FrameIndexToTime(player.shown[i]);
            EXPECT_GE(player.times[i] + 150, due) << cost << " frame " << player.shown[i];
            if (player.shown[i] != kSoundFrames - 1) {
                EXPECT_LE(player.times[i], due + cost + 150) << cost << " frame " << player.shown[i];
            }
        }
        // The sound stopped with the last frame: the device holds nothing of it.
        EXPECT_EQ(mixer_.GetChannelCount(), 0);
    }
}

// Synchronous reading only: a prefetch thread reads ahead in real time, which the virtual time of
// the mixer does not wait for.
INSTANTIATE_TEST_SUITE_P(Prefetch, AnimationPlayerSound, ::testing::Values(0, -3));

// Nothing here depends on how far the reader has read ahead.
class AnimationPlayerSoundStop : public AnimationPlayerSound {};

TEST_P(AnimationPlayerSoundStop, AStopEndsTheSoundAndThePlayGoesOnFromThere) {
    SoundRecordingPlayer player(&mixer_);
    player.stopAt = 4;
    ASSERT_EQ(player.OpenAnimation(&file_, &mixer_, GetParam(), 0), nullptr);
    EXPECT_EQ(player.PlayAnimation(0, 0, 0, nullptr, 0, nullptr), 4);
    EXPECT_EQ(player.shown.size(), 4u);
    EXPECT_EQ(mixer_.GetChannelCount(), 0);
    player.stopAt = 0;
    EXPECT_EQ(player.PlayAnimation(0, 0, 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(player.shown.back(), kSoundFrames - 1);
    // The second play starts its sound at the frame where the first stopped.
    EXPECT_LE(player.times[4], 50u);
}

INSTANTIATE_TEST_SUITE_P(Prefetch, AnimationPlayerSoundStop, ::testing::Values(0, 3));

TEST_P(AnimationPlayerSoundStop, SoundThatEndsBeforeTheFramesLeavesThemToTheEnd) {
    const std::vector<std::uint8_t> bytes =
        WriteAnimationWithSound(AnimationSoundSamples(), kSoundFrames / 2);
    VMemoryFile file;
    file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    SoundRecordingPlayer player(&mixer_);
    ASSERT_EQ(player.OpenAnimation(&file, &mixer_, GetParam(), 0), nullptr);
    ASSERT_TRUE(player.IsSoundOpened());
    EXPECT_EQ(player.PlayAnimation(0, 0, 0, nullptr, 0, nullptr), 0);
    EXPECT_EQ(player.shown.back(), kSoundFrames - 1);
    // The sound's position goes on through the silence after it.
    EXPECT_GE(player.GetPlayTime(), player.FrameIndexToTime(kSoundFrames - 1));
}

TEST(AnimationPlayerSoundless, WithoutADeviceTheSoundIsRefusedAndTheClockTimesTheFrames) {
    platform::UseVirtualClock(1000);
    const std::vector<std::uint8_t> bytes = WriteAnimationWithSound(AnimationSoundSamples());
    VMemoryFile file;
    file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    JVKAnimationPlayer player;
    ASSERT_EQ(player.OpenAnimation(&file, nullptr, 0, 0), nullptr);
    EXPECT_FALSE(player.IsSoundOpened());
    platform::AdvanceVirtualClock(0);
    EXPECT_EQ(player.GetPlayTime(), platform::GetTickCount());
    platform::UseRealClock();
}

}  // namespace
