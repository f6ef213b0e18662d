// The animation sprite driven by elapsed time: the frame of a time with endless and counted loops,
// the global switch that stops or pauses animation, the frame images it attaches and what it
// reports, and the time it passes on to its children.
#include "sprite/animation/animation_sprite.h"

#include <gtest/gtest.h>

#include "tests/sprite/sprite_support.h"

namespace {

// Frame images of 4 × 4 pixels whose value is their index.
void AddFrames(VZRAnimation* animation, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i)
        animation->AddFrameImage(
            FilledImage(kImageFormatRGB, 4, 4, 0xFF000000u | static_cast<std::uint32_t>(i)));
}

// A ten-step sequence over 1000 ms showing frame images 0 … 9, its hot spot at (2, 1).
class TenFrames : public ::testing::Test {
protected:
    void SetUp() override {
        AddFrames(&animation, 10);
        animation.SetFrameSequence({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
        // Ten steps over 1000 ms make each step 100 ms long, the basis of all the times expected
        // below.
        animation.SetTotalTime(1000);
        animation.SetHotSpot(2, 1);
        sprite->SetVisible(true);
        server.CreateImage(kImageFormatRGB, 32, 32, 32, 0);
        server.AddSprite(0, sprite);
        ASSERT_EQ(sprite->AttachAnimation(&animation), 0);
    }
    // The switch is global and outlives the fixture, so a test that clears part of it must not
    // leave animation stopped for the tests that follow.
    void TearDown() override { SetGlobalAnimationFlags(7, ~0u); }
    // The step shown and the frame image attached for it agree.
    void ExpectPosition(std::int32_t position) {
        EXPECT_EQ(sprite->GetCurrentPosition(), position);
        // Using the step as the image index works only because this sequence shows image n at step
        // n.
        EXPECT_EQ(sprite->GetImage(), animation.GetFrameImage(position));
    }
    // Declared before the server, so the frame images are still there while the server is
    // destroyed.
    VZRAnimation animation;
    RecordingServer server;
    VAnimationSprite* sprite = new VAnimationSprite;
};

TEST_F(TenFrames, AttachingShowsTheFirstFramePlaysTheWholeSequenceAndTakesTheHotSpot) {
    ExpectPosition(0);
    EXPECT_EQ(sprite->GetEndTime(), 1000u);
    EXPECT_EQ(sprite->GetLoopCounter(), -1);
    VSpriteParam param;
    sprite->GetParameter(&param);
    EXPECT_EQ(param.ptRevCenter.x, 2);
    EXPECT_EQ(param.ptRevCenter.y, 1);
}

TEST_F(TenFrames, EndlessPlayWrapsAroundTheSequence) {
    struct Case {
        std::int32_t elapsed;
        std::int32_t position;
        std::uint32_t time;
    };
    // Elapsed times add up: 99, then 100, then 1250, which wraps to 250, then 999, then 1000,
    // which wraps to 0. The pairs around 100 and 1000 show that a step begins exactly on its
    // boundary.
    const Case steps[] = {{99, 0, 99}, {1, 1, 100}, {1150, 2, 250}, {749, 9, 999}, {1, 0, 0}};
    for (const Case& step : steps) {
        sprite->AdvanceTime(step.elapsed);
        EXPECT_EQ(sprite->GetCurrentTime(), step.time) << "after " << step.elapsed;
        ExpectPosition(step.position);
    }
}

TEST_F(TenFrames, ACountedLoopRestartsAtItsLoopStartAndStopsOnTheLastFrame) {
    // Two passes with a loop start of step 5. The first runs from 0 to 1000 and leaves one pass,
    // which begins at 500 ms; the second ends after another 500 ms.
    ASSERT_EQ(sprite->BeginAnimation(2, 0, 0xFFFFFFFFu, 5, -1), 0);
    sprite->AdvanceTime(1000);
    EXPECT_EQ(sprite->GetLoopCounter(), 1);
    EXPECT_EQ(sprite->GetCurrentTime(), 500u);
    ExpectPosition(5);
    sprite->AdvanceTime(500);
    EXPECT_EQ(sprite->GetLoopCounter(), 0);
    // A finished animation rests on the last millisecond before its end, 1000 - 1, because a time
    // of 1000 would lie beyond the last step.
    EXPECT_EQ(sprite->GetCurrentTime(), 999u);
    ExpectPosition(9);
    sprite->AdvanceTime(3000);
    EXPECT_EQ(sprite->GetCurrentTime(), 999u);
    ExpectPosition(9);
}

TEST_F(TenFrames, APartialRangeEndsAtTheTimeOfTheFrameAfterItsLastAndStartsWhereAsked) {
    // Starts at step 2, so at 200 ms, and ends after step 3, so at 400 ms. Going on by 150 and 100
    // ms reaches 450, which wraps to 50: the repeat begins at the loop start 0, not at step 2.
    ASSERT_EQ(sprite->BeginAnimation(-1, 2, 0xFFFFFFFFu, 0, 3), 0);
    ExpectPosition(2);
    EXPECT_EQ(sprite->GetEndTime(), 400u);
    EXPECT_EQ(sprite->GetCurrentTime(), 200u);
    sprite->AdvanceTime(150);
    ExpectPosition(3);
    sprite->AdvanceTime(100);
    EXPECT_EQ(sprite->GetCurrentTime(), 50u);
    ExpectPosition(0);
}

TEST_F(TenFrames, ClearingFrameAnimationStopsCountedPlayForGoodAndPausesEndlessPlay) {
    auto* counted = new VAnimationSprite;
    counted->AttachAnimation(&animation);
    counted->BeginAnimation(3, 0, 0xFFFFFFFFu, 0, -1);
    server.AddSprite(1, counted);
    sprite->AdvanceTime(250);
    counted->AdvanceTime(250);
    SetGlobalAnimationFlags(0, kAnimationFrames);
    server.AdvanceTime(500);
    // The counted sprite loses its remaining passes while the switch is off, whereas the endless
    // one keeps its counter of -1 and can go on.
    EXPECT_EQ(counted->GetLoopCounter(), 0);
    EXPECT_EQ(sprite->GetLoopCounter(), -1);
    ExpectPosition(2);
    SetGlobalAnimationFlags(kAnimationFrames, kAnimationFrames);
    server.AdvanceTime(500);
    // The 500 ms spent switched off are not made up: the endless sprite goes from 250 to 750 ms,
    // and the counted one stays at 250.
    ExpectPosition(7);
    EXPECT_EQ(counted->GetCurrentTime(), 250u);
}

TEST_F(TenFrames, OnlyAChangeOfFrameImageIsReported) {
    // Setting up the sprite may already have caused reports, so only those from here on count.
    server.reports.clear();
    sprite->AdvanceTime(50);
    EXPECT_TRUE(server.reports.empty());
    sprite->AdvanceTime(50);
    EXPECT_FALSE(server.reports.empty());
}

TEST_F(TenFrames, EndingStopsOnTheCurrentFrameAndReleasingTheImageForgetsTheAnimation) {
    sprite->AdvanceTime(320);
    EXPECT_EQ(sprite->EndAnimation(), 0);
    // Without the ending, this would carry the time from 320 to 720 ms and show step 7.
    sprite->AdvanceTime(400);
    ExpectPosition(3);
    sprite->DeleteImage();
    EXPECT_EQ(sprite->GetAnimation(), nullptr);
    // With no animation attached there is nothing to begin, which is reported as 1. The animation
    // keeps its ten images, so releasing the sprite's image must not free them.
    EXPECT_EQ(sprite->BeginAnimation(-1, 0, 0xFFFFFFFFu, 0, -1), 1);
    EXPECT_EQ(animation.GetFrameImageCount(), 10u);
}

TEST(AnimationSprite, ASequenceRepeatingImagesAttachesByImageIndexAndZeroTotalTimeStaysAtTheStart) {
    VZRAnimation animation;
    AddFrames(&animation, 2);
    // Four steps of 100 ms over two images. 250 ms falls in step 2, which shows image 1, and 350
    // ms in step 3, which shows image 0, so step and image index differ here.
    animation.SetFrameSequence({0, 1, 1, 0});
    animation.SetTotalTime(400);
    VAnimationSprite sprite;
    sprite.AttachAnimation(&animation);
    sprite.AdvanceTime(250);
    EXPECT_EQ(sprite.GetCurrentPosition(), 2);
    EXPECT_EQ(sprite.GetCurrentImageIndex(), 1);
    EXPECT_EQ(sprite.GetImage(), animation.GetFrameImage(1));
    sprite.AdvanceTime(100);
    EXPECT_EQ(sprite.GetImage(), animation.GetFrameImage(0));

    // With no total time there is no step length to divide by, so elapsed time must leave the
    // sprite at step 0 and time 0.
    animation.SetTotalTime(0);
    sprite.AttachAnimation(&animation);
    sprite.AdvanceTime(250);
    EXPECT_EQ(sprite.GetCurrentPosition(), 0);
    EXPECT_EQ(sprite.GetCurrentTime(), 0u);
}

TEST(AnimationSprite, TheTimerAttributeCannotBeTurnedOff) {
    VAnimationSprite sprite;
    // The timer flag is absent from the argument but present in the result, so the call adds it
    // whatever is asked for.
    EXPECT_EQ(sprite.SetAttributeFlags(kAttributeTabStop), kAttributeTabStop | kAttributeTimer);
    EXPECT_EQ(sprite.GetAttributeFlags(), kAttributeTabStop | kAttributeTimer);
}

}  // namespace
