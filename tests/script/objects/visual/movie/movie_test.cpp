// The movie's steps and its player thread on the virtual clock: open, play, loop, stop, seek and
// close as the states allow them, every frame handed to the sprite in order, a stop that ends a
// frame's wait and joins the thread, and frames dropped while the sprite lock is held elsewhere.
#include "script/objects/visual/movie/movie.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "foundation/file/memory_file.h"
#include "platform/clock.h"
#include "tests/codec/animation_fixtures.h"

namespace {

constexpr std::int32_t kNoImage = -1;

// Notes the frame index of every frame shown (kNoImage when the image is taken away). The lock
// stands for the window's sprite lock: a frame waits for it no longer than it is told.
class RecordingSink : public VQSMovieFrameSink {
public:
    bool ShowFrame(const ImageBufferInfo* image, std::int32_t lockMilliseconds) override {
        const std::uint32_t limit =
            lockMilliseconds < 0 ? platform::kInfinite : static_cast<std::uint32_t>(lockMilliseconds);
        if (!lock.Lock(limit)) return false;
        {
            std::lock_guard guard(mutex_);
            shown_.push_back(image != nullptr ? static_cast<std::int32_t>(movie->GetPlayer().GetShownFrame())
                                              : kNoImage);
        }
        lock.Unlock();
        return true;
    }
    void PresentIntoWindow(const ImageBufferInfo*) override { ++intoWindow; }
    std::vector<std::int32_t> Shown() {
        std::lock_guard guard(mutex_);
        return shown_;
    }
    void Clear() {
        std::lock_guard guard(mutex_);
        shown_.clear();
    }

    VQSMovie* movie = nullptr;
    platform::TimedMutex lock;
    std::atomic<int> intoWindow{0};

private:
    std::mutex mutex_;
    std::vector<std::int32_t> shown_;
};

class MovieTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock stands still: every frame is due in turn and none is skipped.
        platform::UseVirtualClock(5000);
        sink_.movie = &movie_;
        std::vector<TestImage> frames = NearlyStillFrames(16, 16, kFrames);
        AnimationSettings settings{LosslessInfo(16, 16, 32, 1, kJVKHuffmanCode, 3)};
        settings.keyFrameInterval = 4;
        settings.totalTime = kFrames * 10;
        bytes_ = WriteAnimation(frames, settings);
        ASSERT_FALSE(bytes_.empty());
    }
    void TearDown() override {
        movie_.Close();
        platform::UseRealClock();
    }
    std::unique_ptr<TZKFileObject> MovieFile() {
        auto file = std::make_unique<VMemoryFile>();
        file->Open(bytes_.data(), static_cast<std::uint32_t>(bytes_.size()));
        return file;
    }
    // Waits (in real time) until the thread has ended by itself.
    void WaitForEnd() {
        while (movie_.IsPlaying()) platform::Sleep(2);
    }
    void WaitForShown(std::size_t count) {
        while (sink_.Shown().size() < count) platform::Sleep(2);
    }
    // The same, giving up after about the time: a loaded machine may start the play so late that
    // its first frame is already behind and the next one a minute away.
    void WaitForShownAtMost(std::size_t count, std::uint32_t milliseconds) {
        for (std::uint32_t waited = 0; sink_.Shown().size() < count && waited < milliseconds; waited += 2)
            platform::Sleep(2);
    }

    static constexpr std::uint32_t kFrames = 12;
    std::vector<std::uint8_t> bytes_;
    RecordingSink sink_;
    VQSMovie movie_{&sink_};
};

}  // namespace

TEST_F(MovieTest, TheStatesAllowEachStepOnlyWhereItMeansSomething) {
    EXPECT_EQ(movie_.Play(0), 1);
    EXPECT_EQ(movie_.Seek(3), 0);
    EXPECT_EQ(movie_.GetState(), VQSMovie::kClosed);
    EXPECT_TRUE(sink_.Shown().empty());

    const std::uint8_t garbage[64] = {1, 2, 3};
    auto broken = std::make_unique<VMemoryFile>();
    broken->Open(garbage, sizeof(garbage));
    EXPECT_NE(movie_.Open(std::move(broken), nullptr), nullptr);
    EXPECT_NE(movie_.Open(nullptr, nullptr), nullptr);
    EXPECT_EQ(movie_.GetState(), VQSMovie::kClosed);

    ASSERT_EQ(movie_.Open(MovieFile(), nullptr), nullptr);
    EXPECT_EQ(movie_.GetState(), VQSMovie::kOpen);
    EXPECT_EQ(movie_.GetTotalFrame(), kFrames);
    EXPECT_EQ(movie_.GetTotalTime(), kFrames * 10);
    EXPECT_EQ(sink_.Shown(), std::vector<std::int32_t>{0});

    ASSERT_EQ(movie_.Play(VQSMovie::kPlayLoop), 0);
    EXPECT_EQ(movie_.GetState(), VQSMovie::kPlaying);
    EXPECT_EQ(movie_.Play(0), 1);  // already playing
    movie_.Stop();
    EXPECT_EQ(movie_.GetState(), VQSMovie::kOpen);
    EXPECT_FALSE(movie_.HasPlayerThread());

    // A seek stops (showing the current frame again) and shows the frame; the play goes on from
    // there.
    sink_.Clear();
    EXPECT_EQ(movie_.Seek(10), 0);
    EXPECT_EQ(movie_.GetCurrentFrame(), 10u);
    EXPECT_EQ(sink_.Shown().back(), 10);
    sink_.Clear();
    ASSERT_EQ(movie_.Play(0), 0);
    WaitForEnd();
    EXPECT_EQ(sink_.Shown(), (std::vector<std::int32_t>{10, 11}));
    EXPECT_EQ(movie_.GetState(), VQSMovie::kOpen);

    // Opening again closes first; closing takes the image away.
    ASSERT_EQ(movie_.Open(MovieFile(), nullptr), nullptr);
    EXPECT_EQ(movie_.GetCurrentFrame(), 0u);
    sink_.Clear();
    movie_.Close();
    EXPECT_EQ(movie_.GetState(), VQSMovie::kClosed);
    EXPECT_EQ(sink_.Shown(), (std::vector<std::int32_t>{0, kNoImage}));
}

TEST_F(MovieTest, APlayShowsEveryFrameInOrderAndEndsByItself) {
    ASSERT_EQ(movie_.Open(MovieFile(), nullptr), nullptr);
    sink_.Clear();
    ASSERT_EQ(movie_.Play(0), 0);
    WaitForEnd();
    std::vector<std::int32_t> expected;
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(kFrames); ++i) expected.push_back(i);
    EXPECT_EQ(sink_.Shown(), expected);
    EXPECT_EQ(movie_.GetState(), VQSMovie::kOpen);
    EXPECT_EQ(movie_.GetPlayer().GetDroppedFrameCount(), 0u);
}

TEST_F(MovieTest, ALoopRunsUntilStoppedAndTheStopJoinsTheThread) {
    ASSERT_EQ(movie_.Open(MovieFile(), nullptr), nullptr);
    sink_.Clear();
    ASSERT_EQ(movie_.Play(VQSMovie::kPlayLoop), 0);
    WaitForShown(2 * kFrames + 3);
    EXPECT_TRUE(movie_.IsPlaying());
    movie_.Stop();
    EXPECT_FALSE(movie_.IsPlaying());
    const std::vector<std::int32_t> shown = sink_.Shown();
    // Frame 0 follows frame 11 each time round.
    EXPECT_EQ(shown[kFrames - 1], static_cast<std::int32_t>(kFrames) - 1);
    EXPECT_EQ(shown[kFrames], 0);
    EXPECT_EQ(shown[2 * kFrames], 0);
    // Nothing is shown once the stop has returned.
    const std::size_t count = sink_.Shown().size();
    platform::Sleep(30);
    EXPECT_EQ(sink_.Shown().size(), count);
}

TEST_F(MovieTest, AStopEndsTheWaitForALateFrame) {
    // Frames a minute apart: only the stop event can end the first frame's wait.
    std::vector<TestImage> frames = NearlyStillFrames(16, 16, 3);
    AnimationSettings settings{LosslessInfo(16, 16, 32, 1, kJVKHuffmanCode, 3)};
    settings.totalTime = 3 * 60000;
    bytes_ = WriteAnimation(frames, settings);
    ASSERT_EQ(movie_.Open(MovieFile(), nullptr), nullptr);
    ASSERT_EQ(movie_.Play(0), 0);
    // The player now waits for a frame a minute away; only the stop can end that wait.
    WaitForShownAtMost(2, 500);
    movie_.Stop();
    EXPECT_EQ(movie_.GetState(), VQSMovie::kOpen);
    EXPECT_LT(movie_.GetCurrentFrame(), 3u);
    ASSERT_FALSE(sink_.Shown().empty());
    EXPECT_EQ(sink_.Shown().back(), static_cast<std::int32_t>(movie_.GetCurrentFrame()));
    // The play starts again after a stop, and stops again.
    ASSERT_EQ(movie_.Play(0), 0);
    WaitForShownAtMost(sink_.Shown().size() + 1, 500);
    movie_.Stop();
    EXPECT_EQ(movie_.GetState(), VQSMovie::kOpen);
}

TEST_F(MovieTest, FramesAreDroppedWhileTheSpriteLockIsHeldElsewhereAndThePlayGoesOn) {
    ASSERT_EQ(movie_.Open(MovieFile(), nullptr), nullptr);
    sink_.Clear();
    ASSERT_TRUE(sink_.lock.Lock(platform::kInfinite));
    ASSERT_EQ(movie_.Play(0), 0);
    while (movie_.GetPlayer().GetDroppedFrameCount() < 2) platform::Sleep(5);
    sink_.lock.Unlock();
    WaitForEnd();
    const std::vector<std::int32_t> shown = sink_.Shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_GT(shown.front(), 1);
    EXPECT_EQ(shown.back(), static_cast<std::int32_t>(kFrames) - 1);
    EXPECT_EQ(shown.size() + movie_.GetPlayer().GetDroppedFrameCount(), kFrames);
}

TEST_F(MovieTest, FramesForTheWindowGoStraightThereAndNotToTheSprite) {
    ASSERT_EQ(movie_.Open(MovieFile(), nullptr), nullptr);
    sink_.Clear();
    ASSERT_EQ(movie_.Play(VQSMoviePlayer::kPlayIntoWindow), 0);
    WaitForEnd();
    EXPECT_EQ(sink_.intoWindow.load(), static_cast<int>(kFrames));
    EXPECT_TRUE(sink_.Shown().empty());
    // A stop shows the current frame as the sprite's image again.
    movie_.Stop();
    EXPECT_EQ(sink_.Shown(), std::vector<std::int32_t>{static_cast<std::int32_t>(kFrames) - 1});
}

TEST(MoviePlayerThread, CarriesTheMovieSpritesThreadName) {
    RecordingSink sink;
    VQSMovie movie(&sink);
    VQSMovie::VQSPlayerThread thread(&movie);
    EXPECT_STREQ(thread.GetClassName(), "VQSMovieSprite::VQSPlayerThread");
    EXPECT_TRUE(thread.IsKindOf("VZRMThread"));
    EXPECT_EQ(thread.DynamicCast("VQSMovieSprite::VQSPlayerThread"), &thread);
}
