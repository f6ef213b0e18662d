// The timed activation on a recorded sprite and an injected clock: loop modes, the global
// activation switch, completion, flushing, re-basing a running activation, and its part of the
// save record (every field back, damaged and oversized parts refused with nothing changed).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/file/memory_file.h"
#include "script/objects/visual/sprite/sprite_activation.h"
#include "sprite/base/image_sprite.h"

namespace {

// Default flags word for Step, with the three low bits set. The switch test masks
// kAnimationActivations out of it to get a step with activations turned off.
constexpr std::uint32_t kAllAnimations = 7;

// A sprite that only keeps what the activation gives it.
class RecordedSprite : public VSpriteActivationTarget {
public:
    std::int32_t GetBlendDegreeValue() override { return degree; }
    void SetBlendDegreeValue(std::int32_t value) override { degree = value; }
    void GetDrawingParameter(VSpriteParam* out) override { *out = param; }
    // Counts a write even if the value equals the one already held, so a test can tell a skipped
    // write from a repeated one.
    void SetDrawingParameter(const VSpriteParam& value) override {
        param = value;
        ++writes;
    }

    std::int32_t degree = 0;
    VSpriteParam param;
    int writes = 0;
};

// x runs evenly from 0 to 1000 over the curve, y stays 0.
const std::vector<VFloatPoint> kStraightRun = {{0, 0}, {1000.0f / 3, 0}, {2000.0f / 3, 0}, {1000, 0}};

// The activation is handed its target on every call, so this fixture pairs it with one sprite and
// passes that same sprite each time.
struct Running {
    RecordedSprite sprite;
    VSpriteActivation activation;

    void Start(std::vector<std::int32_t> durations, std::int32_t loopMode,
               const std::vector<VFloatPoint>& position = kStraightRun) {
        // The curve goes in before Begin because a zero total applies the end position inside
        // Begin. The fixed-point test passes a temporary vector that is gone once Start returns,
        // yet it advances later, so this helper relies on the activation keeping the points
        // itself.
        activation.SetMotionCurves(&position, nullptr, nullptr);
        activation.Begin(durations.data(), static_cast<std::int32_t>(durations.size()), loopMode, sprite);
    }
    void Advance(std::int32_t ms, std::uint32_t flags = kAllAnimations) {
        activation.Step(ms, flags, sprite);
    }
    std::int32_t X() const { return sprite.param.ptDstPos.x; }
};

TEST(SpriteActivation, LoopModesPlaceTheClockOnTheCurve) {
    // Repeat takes the clock modulo the total, so 1500 becomes 500. Back and forth has a period of
    // twice the total: 1500 stays on the clock and x is 2000 - 1500 = 500, while 2250 wraps to
    // 250. Mode 5 neither wraps nor completes.
    const struct {
        const char* name;
        std::int32_t loopMode;
        std::vector<std::int32_t> steps;
        std::int32_t x;
        std::int32_t elapsed;
        bool pending;
    } cases[] = {
        {"once, part way", 0, {400}, 400, 400, true},
        {"once, to the end", 0, {400, 600}, 1000, 1000, false},
        {"repeat wraps", 1, {1500}, 500, 500, true},
        {"back and forth, half way back", 2, {1500}, 500, 1500, true},
        {"back and forth on the way back", 2, {1250}, 750, 1250, true},
        {"back and forth on the way out again", 2, {2250}, 250, 250, true},
        {"unknown mode rests at the end", 5, {3000}, 1000, 3000, true},
    };
    for (const auto& c : cases) {
        Running run;
        run.Start({1000}, c.loopMode);
        EXPECT_EQ(run.X(), 0) << c.name;
        // Steps add up on the clock: 400 and then 600 end the one-shot case exactly at its total.
        for (std::int32_t step : c.steps) run.Advance(step);
        EXPECT_EQ(run.X(), c.x) << c.name;
        EXPECT_EQ(run.activation.GetElapsedTime(), c.elapsed) << c.name;
        EXPECT_EQ(run.activation.IsPending(), c.pending) << c.name;
    }
}

TEST(SpriteActivation, DurationsDriveOneSegmentEach) {
    // Segment one runs x from 0 to 100 straight, segment two from 100 to 400.
    const std::vector<VFloatPoint> twoSegments = {{0, 0},   {100.0f / 3, 0}, {200.0f / 3, 0}, {100, 0},
                                                  {200, 0}, {300, 0},        {400, 0}};
    // Each 500 ms share covers one segment. At 550 the second segment is 50 / 500 = 0.1 through,
    // so x is 100 + 0.1 × 300 = 130. At 500 both segments agree on their common point, 100.
    const struct {
        std::int32_t at;
        std::int32_t x;
    } cases[] = {{250, 50}, {500, 100}, {550, 130}, {1000, 400}};
    for (const auto& c : cases) {
        Running run;
        run.Start({500, 500}, 0, twoSegments);
        run.Advance(c.at);
        EXPECT_EQ(run.X(), c.x) << c.at;
    }
    // A zero duration's segment is passed at once.
    Running run;
    // All the time belongs to segment two, so 500 of 1000 ms gives 100 + 0.5 × 300 = 250.
    run.Start({0, 1000}, 0, twoSegments);
    run.Advance(500);
    EXPECT_EQ(run.X(), 250);
}

TEST(SpriteActivation, ClearedActivationSwitchJumpsToTheEnd) {
    Running once;
    once.Start({1000}, 0);
    // Only 10 of 1000 ms pass, so x = 1000 can come only from the cleared switch and not from the
    // clock.
    once.Advance(10, kAllAnimations & ~kAnimationActivations);
    EXPECT_EQ(once.X(), 1000);
    EXPECT_FALSE(once.activation.IsPending());

    Running repeating;
    repeating.Start({1000}, 1);
    repeating.Advance(10, kAllAnimations & ~kAnimationActivations);
    EXPECT_EQ(repeating.X(), 1000);
    // A repeating activation shows its end position but stays pending, unlike the one-shot one
    // above.
    EXPECT_TRUE(repeating.activation.IsPending());
}

TEST(SpriteActivation, ZeroTotalAppliesTheEndAtOnce) {
    Running run;
    run.activation.SetBlendCurve({0.0, 0.25, 0.5, 0.75});
    // No durations means a total of zero, so no Step is needed. The blend curve had to be set
    // first; its last value 0.75 becomes a degree of 0.75 × 256 = 192.
    run.Start({}, 0);
    EXPECT_EQ(run.X(), 1000);
    EXPECT_EQ(run.sprite.degree, 192);
    EXPECT_FALSE(run.activation.IsPending());
    EXPECT_FALSE(run.activation.IsMotionTracked());
    // Completion also drops the curve and the motion tracking, whereas Cancel keeps the curve.
    EXPECT_TRUE(run.activation.GetPositionCurve().empty());
}

TEST(SpriteActivation, FixedPointPositionsAreScaled) {
    Running run;
    run.sprite.param.nFlags = 0x40;
    run.Start({1000}, 0, std::vector<VFloatPoint>(4, {10.5f, 3.0f}));
    run.Advance(300);
    // With this flag set the coordinates are 16.16 fixed point: 10.5 × 65536 = 688128 and 3 ×
    // 65536 = 196608. The four equal points hold the position constant, so the 300 ms do not
    // affect the numbers.
    EXPECT_EQ(run.sprite.param.ptDstPos.x, 688128);
    EXPECT_EQ(run.sprite.param.ptDstPos.y, 196608);
}

TEST(SpriteActivation, ParametersAreWrittenOnlyWhenTheyChange) {
    Running run;
    run.Start({1000}, 0, std::vector<VFloatPoint>(4, {5.0f, 5.0f}));
    // The baseline is taken after Start, so writes made by Begin do not count against the two
    // steps, which compute the same position again.
    const int afterStart = run.sprite.writes;
    run.Advance(100);
    run.Advance(100);
    EXPECT_EQ(run.sprite.writes, afterStart);
}

TEST(SpriteActivation, FlushAppliesTheEndAndCancelStopsWhereItIs) {
    Running flushed;
    flushed.Start({1000}, 1);
    flushed.Advance(300);
    flushed.activation.Flush(flushed.sprite);
    EXPECT_EQ(flushed.X(), 1000);
    EXPECT_FALSE(flushed.activation.IsPending());
    // Flush ends even a repeating activation and resets its loop mode to 0, so it cannot start
    // another round.
    EXPECT_EQ(flushed.activation.GetLoopMode(), 0);

    Running cancelled;
    cancelled.Start({1000}, 0);
    cancelled.Advance(300);
    cancelled.activation.Cancel();
    // This step after Cancel must do nothing; otherwise x would reach 600.
    cancelled.Advance(300);
    EXPECT_EQ(cancelled.X(), 300);
    EXPECT_FALSE(cancelled.activation.IsPending());
    EXPECT_EQ(cancelled.activation.GetPositionCurve().size(), 4u);
}

TEST(SpriteActivation, NewCurveMidwayRebasesTheKeptOnes) {
    Running run;
    run.Start({1000}, 0);
    run.Advance(400);
    // The blend ramp from 0 to 256 runs over the whole new time; the position continues from 400.
    run.activation.SetBlendTarget(256, run.sprite);
    // The clock restarts at 0 while the total stays 1000. What was left of the position curve, 400
    // to 1000, is stretched over that whole time, so 500 ms later x is 400 + 300 = 700 and the
    // degree is 256 / 2 = 128.
    EXPECT_EQ(run.activation.GetElapsedTime(), 0);
    EXPECT_EQ(run.activation.GetTotalTime(), 1000);
    run.Advance(500);
    EXPECT_EQ(run.X(), 700);
    EXPECT_EQ(run.sprite.degree, 128);
    run.Advance(500);
    EXPECT_EQ(run.X(), 1000);
    EXPECT_EQ(run.sprite.degree, 256);
    EXPECT_FALSE(run.activation.IsPending());
}

TEST(SpriteActivation, RepeatingActivationIsNotRebased) {
    Running run;
    run.Start({1000}, 1);
    run.Advance(400);
    // In a repeating activation the clock and the kept curve stay as they are. A rebase would have
    // set the clock to 0 and made the curve begin at 400.
    run.activation.SetBlendCurve({0, 0, 0, 0});
    EXPECT_EQ(run.activation.GetElapsedTime(), 400);
    EXPECT_EQ(run.activation.GetPositionCurve().size(), 4u);
    EXPECT_FLOAT_EQ(run.activation.GetPositionCurve()[0].x, 0.0f);
}

// An activation with every field set to something other than its initial value.
VSpriteActivation FilledActivation() {
    Running run;
    const std::vector<double> angle = {0, 10, 20, 30};
    const std::vector<VFloatPoint> scale = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
    run.activation.SetMotionCurves(&kStraightRun, &angle, &scale);
    run.activation.SetBlendCurve({0.5, 0.25, 0.125, 1.0});
    const std::int32_t durations[] = {300, 700};
    run.activation.Begin(durations, 2, 2, run.sprite);
    // Loop mode 2 keeps 1250 on the clock and leaves the activation pending. A one-shot run would
    // have completed by then, and completion drops curves that the record tests need.
    run.Advance(1250);
    return run.activation;
}

std::vector<std::uint8_t> Saved(const VSpriteActivation& activation) {
    VMemoryFile file;
    // EXPECT is used because gtest's ASSERT macros work only in functions returning void.
    EXPECT_TRUE(activation.Save(&file));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file.GetLargeLength()));
    // Saving leaves the file position behind the record, so it must go back to the start before
    // reading.
    file.SeekLarge(0, kSeekBegin);
    file.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}

// Returns what Load returns: null means success, anything else is an error.
TZKError LoadBytes(VSpriteActivation* activation, const std::vector<std::uint8_t>& bytes) {
    VMemoryFile file;
    file.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    file.SeekLarge(0, kSeekBegin);
    return activation->Load(&file);
}

TEST(SpriteActivationRecord, EveryFieldRoundTrips) {
    const VSpriteActivation saved = FilledActivation();
    // elapsed, blend flag, blend curve, motion flag, three curves, loop mode, total, durations.
    const std::vector<std::uint8_t> bytes = Saved(saved);
    // Each curve is a 4-byte count and 32 bytes of data, either four doubles or four points of two
    // floats. The sum is 176 bytes.
    EXPECT_EQ(bytes.size(), 4u + 4 + (4 + 32) + 4 + (4 + 32) * 3 + 4 + 4 + (4 + 8));
    VSpriteActivation loaded;
    ASSERT_EQ(LoadBytes(&loaded, bytes), nullptr);
    EXPECT_EQ(loaded.GetElapsedTime(), 1250);
    EXPECT_TRUE(loaded.IsBlendTracked());
    EXPECT_TRUE(loaded.IsMotionTracked());
    EXPECT_EQ(loaded.GetBlendCurve(), saved.GetBlendCurve());
    // Saving again compares the whole record byte by byte, which also covers the angle and scale
    // curves that no getter here checks.
    EXPECT_EQ(Saved(loaded), bytes);
    EXPECT_EQ(loaded.GetLoopMode(), 2);
    EXPECT_EQ(loaded.GetTotalTime(), 1000);
    EXPECT_EQ(loaded.GetDurations(), (std::vector<std::int32_t>{300, 700}));
}

TEST(SpriteActivationRecord, DamagedPartsAreRefusedAndChangeNothing) {
    const std::vector<std::uint8_t> bytes = Saved(FilledActivation());
    // Tries every proper prefix, from empty to one byte short, each on a fresh activation so that
    // a partly applied load would show.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        VSpriteActivation kept;
        EXPECT_NE(LoadBytes(&kept, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + length)), nullptr)
            << length;
        EXPECT_FALSE(kept.IsPending());
        EXPECT_TRUE(kept.GetDurations().empty());
    }
    // Counts at the blend curve (offset 8): negative, and more than the record holds.
    for (std::int32_t count : {-1, 1000, 0x7FFFFFFF}) {
        std::vector<std::uint8_t> damaged = bytes;
        // Offset 8 follows the 4-byte clock and the 4-byte blend flag. At 8 bytes per double, a
        // count of 0x7FFFFFFF gives a size that does not fit in 32 bits.
        std::memcpy(&damaged[8], &count, sizeof count);
        VSpriteActivation kept;
        EXPECT_NE(LoadBytes(&kept, damaged), nullptr) << count;
        EXPECT_TRUE(kept.GetBlendCurve().empty());
    }
}

}  // namespace
