// The volume envelope on the virtual clock: the curve applied through the channel-volume
// operation as time passes, the thread that always ends and is always waited for, the pending flag
// that holds from the moment the call returns, and the refusals.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "script/runtime/vm/qs_context.h"
#include "tests/script/objects/visual/resource/resource_test_support.h"

namespace {

using resource_test::FileWith;

// A Resource that records every volume applied to it, as a derived class that replaces the
// channel-volume operation does.
class RecordingResource : public VQSResource {
public:
    // This runs on whichever thread applies the volume. The point is recorded before the base call
    // stores it, so a waiter can wake while GetChannelVolume still gives the old value; the tests
    // wait for the thread to end before they read it.
    std::int32_t SetChannelVolume(float left, float right) override {
        {
            std::lock_guard<std::mutex> guard(lock_);
            applied_.push_back({left, right});
        }
        changed_.notify_all();
        return VQSResource::SetChannelVolume(left, right);
    }
    // The count-th volume applied (waits for it).
    VFloatPoint WaitForVolume(std::size_t count) {
        // The count starts at 1. The condition tests the stored size, so a volume recorded before
        // the wait began still counts. There is no time limit: a volume that never comes hangs the
        // test.
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [&] { return applied_.size() >= count; });
        return applied_[count - 1];
    }
    std::size_t AppliedCount() {
        std::lock_guard<std::mutex> guard(lock_);
        return applied_.size();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<VFloatPoint> applied_;
};

// Two segments that share their joint: points 0 to 3 and points 3 to 6. The joint and both ends
// are exact in binary, so the tests can compare them with EXPECT_EQ.
const VFloatPoint kSeven[] = {{0.0f, 1.0f}, {0.1f, 0.9f}, {0.2f, 0.8f}, {0.5f, 0.25f},
                              {0.6f, 0.2f}, {0.8f, 0.1f}, {1.0f, 0.0f}};

class ResourceEnvelope : public testing::Test {
protected:
    void SetUp() override {
        platform::UseVirtualClock(1000);
        // An envelope is refused on a resource that holds nothing, so every test starts with a
        // sound loaded.
        auto file = FileWith(resource_test::WaveBytes(100));
        ASSERT_EQ(resource.LoadSoundFromFile(file.get(), -1), 0);
    }
    void TearDown() override {
        // The release comes first, while the virtual clock that the envelope was started on is
        // still in use.
        resource.ReleaseResource();
        platform::UseRealClock();
    }

    RecordingResource resource;
};

TEST_F(ResourceEnvelope, FollowsTheCurveOnTheClockAndEndsAtItsLastPoint) {
    ASSERT_EQ(resource.StartVolumeEnvelope(kSeven, 7, 1000), 0);
    // The start message applies the first point.
    const VFloatPoint first = resource.WaitForVolume(1);
    EXPECT_EQ(first.x, 0.0f);
    EXPECT_EQ(first.y, 1.0f);
    // 500 of 1000 is half way, which is the joint of the two segments, kSeven[3].
    platform::AdvanceVirtualClock(500);
    const VFloatPoint middle = resource.WaitForVolume(2);
    EXPECT_EQ(middle.x, 0.5f);
    EXPECT_EQ(middle.y, 0.25f);
    EXPECT_TRUE(resource.IsEnvelopeRunning());
    // The clock is now at 1100 of 1000, yet the volume is exactly the last point: progress stops
    // at the end of the curve.
    platform::AdvanceVirtualClock(600);
    const VFloatPoint end = resource.WaitForVolume(3);
    EXPECT_EQ(end.x, 1.0f);
    EXPECT_EQ(end.y, 0.0f);
    // At its end the thread stops by itself.
    ASSERT_NE(resource.GetThread(), nullptr);
    EXPECT_EQ(resource.GetThread()->Ended()->Wait(platform::kInfinite), 0);
    EXPECT_FALSE(resource.IsEnvelopeRunning());
    float left = 0.0f;
    float right = 0.0f;
    resource.GetChannelVolume(&left, &right);
    EXPECT_EQ(left, 1.0f);
    EXPECT_EQ(right, 0.0f);
}

TEST_F(ResourceEnvelope, IsPendingFromTheMomentTheCallReturns) {
    ASSERT_EQ(resource.StartVolumeEnvelope(kSeven, 4, 1000), 0);
    // No volume is waited for before this check, so the flag may not depend on the thread having
    // begun its work.
    EXPECT_TRUE(resource.IsEnvelopeRunning());
    resource.StopVolumeEnvelope();
    // Stopping waits for the thread: none is left, and the volume stays where it was.
    EXPECT_EQ(resource.GetThread(), nullptr);
    EXPECT_FALSE(resource.IsEnvelopeRunning());
    // The thread may or may not have applied its first point before the stop, so the count is read
    // here instead of assumed.
    const std::size_t applied = resource.AppliedCount();
    platform::AdvanceVirtualClock(2000);
    EXPECT_EQ(resource.AppliedCount(), applied);
}

TEST_F(ResourceEnvelope, ANewEnvelopeReplacesTheRunningOne) {
    ASSERT_EQ(resource.StartVolumeEnvelope(kSeven, 7, 1000), 0);
    resource.WaitForVolume(1);
    // With four equal points the curve gives 0.3 at any progress, so the result does not depend on
    // when the thread looks at the clock.
    const VFloatPoint flat[] = {{0.3f, 0.3f}, {0.3f, 0.3f}, {0.3f, 0.3f}, {0.3f, 0.3f}};
    ASSERT_EQ(resource.StartVolumeEnvelope(flat, 4, 100), 0);
    resource.WaitForVolume(2);
    // 200 is past the new duration of 100 but far short of the old 1000, so a finished thread must
    // be the new one.
    platform::AdvanceVirtualClock(200);
    ASSERT_NE(resource.GetThread(), nullptr);
    EXPECT_EQ(resource.GetThread()->Ended()->Wait(platform::kInfinite), 0);
    float left = 0.0f;
    float right = 0.0f;
    resource.GetChannelVolume(&left, &right);
    EXPECT_EQ(left, 0.3f);
}

TEST_F(ResourceEnvelope, AnImmediateEnvelopeSetsItsFourthPointWithoutAThread) {
    // Zero and negative durations act alike. The fourth point is set even though seven are given,
    // so the result is 0.5 and 0.25, not the curve's end of 1 and 0.
    for (std::int32_t duration : {0, -5}) {
        ASSERT_EQ(resource.StartVolumeEnvelope(kSeven, 7, duration), 0);
        EXPECT_EQ(resource.GetThread(), nullptr);
        EXPECT_FALSE(resource.IsEnvelopeRunning());
        float left = 0.0f;
        float right = 0.0f;
        resource.GetChannelVolume(&left, &right);
        EXPECT_EQ(left, 0.5f);
        EXPECT_EQ(right, 0.25f);
    }
}

TEST_F(ResourceEnvelope, RefusesTooFewPointsAndResourcesThatDoNotPlay) {
    // A segment takes four points, so 3 is the highest refused count. The immediate form is
    // refused as well, since it needs the fourth point.
    for (std::int32_t count : {0, 1, 3}) {
        EXPECT_EQ(resource.StartVolumeEnvelope(kSeven, count, 1000), 1) << count;
        EXPECT_EQ(resource.StartVolumeEnvelope(kSeven, count, 0), 1) << count;
    }
    EXPECT_EQ(resource.AppliedCount(), 0u);
    EXPECT_EQ(resource.GetThread(), nullptr);
    VQSResource empty;
    EXPECT_EQ(empty.StartVolumeEnvelope(kSeven, 7, 1000), 1);
    EXPECT_EQ(empty.GetThread(), nullptr);
}

TEST_F(ResourceEnvelope, SavingWhileItRunsStoresTheCurvesEndVolume) {
    ASSERT_EQ(resource.StartVolumeEnvelope(kSeven, 7, 1000), 0);
    // The clock never moves in this test, so the volume is still at the first point, 0 and 1. The
    // 1 and 0 read back below can therefore come from nothing but the curve's end.
    resource.WaitForVolume(1);
    VQSContext context;
    VMemoryFile record;
    record.Create(0);
    ASSERT_EQ(resource.Save(&record, &context), nullptr);
    EXPECT_EQ(resource.GetThread(), nullptr);
    EXPECT_FALSE(resource.IsEnvelopeRunning());
    float volumes[2] = {};
    // The two volumes stand at byte 28 of the record, left before right.
    record.Seek(28, kSeekBegin);
    ASSERT_EQ(record.Read(volumes, sizeof volumes), sizeof volumes);
    EXPECT_EQ(volumes[0], 1.0f);
    EXPECT_EQ(volumes[1], 0.0f);
}

}  // namespace
