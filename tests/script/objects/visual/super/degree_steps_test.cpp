/*
 * Checks the arithmetic that paces the effects: ticks become whole steps, steps advance a degree
 * that cycles once it is high enough, and a tile offset is wrapped to at most one image size. Each
 * function is tried with fixed cases and, where its result feeds the next call, in a chain.
 */
#include <gtest/gtest.h>

#include <vector>

#include "script/objects/visual/super/degree_steps.h"

namespace {

TEST(SuperStepClock, CountsWholeIntervalsAndKeepsTheRest) {
    const struct {
        std::int32_t interval;
        std::vector<std::int32_t> ticks;
        std::vector<std::int32_t> steps;
        std::int32_t kept;
    } cases[] = {
        {100, {350}, {3}, 50}, {100, {60, 60}, {0, 1}, 20}, {100, {99, 1, 0}, {0, 1, 0}, 0},
        {0, {350}, {0}, 350},  {16, {1000}, {62}, 8},
    };
    // One clock serves all ticks of a case, so the remainder carries over: 60 gives no step, the
    // next 60 makes 120, one step with 20 kept. An interval of 0 gives no steps and keeps all 350.
    for (const auto& c : cases) {
        VSuperStepClock clock;
        clock.Reset(c.interval);
        for (std::size_t i = 0; i < c.ticks.size(); ++i) EXPECT_EQ(clock.Advance(c.ticks[i]), c.steps[i]);
        EXPECT_EQ(clock.GetAccumulated(), c.kept);
    }
}

TEST(SuperDegreeSteps, PastSevenSixtySevenTheDegreeCyclesThroughTheLastQuarter) {
    std::int32_t degree = 640;
    std::vector<std::int32_t> seen;
    for (int i = 0; i < 7; ++i) seen.push_back(degree = NextEffectDegree(degree, 1, 64));
    EXPECT_EQ(seen, (std::vector<std::int32_t>{704, 512, 576, 640, 704, 512, 576}));
    const struct {
        std::int32_t degree, steps, step, next;
    } cases[] = {
        {0, 3, 16, 48}, {767, 0, 16, 767}, {760, 1, 8, 512}, {100, 10, 100, 588}, {0, 1, -16, -16},
    };
    // Sums above 767 fold into 512 to 767: 100 + 10 * 100 = 1100 lies 588 past 512, and 588 mod
    // 256 = 76 gives 588. Nothing is folded at the low end, so -16 stays.
    for (const auto& c : cases) EXPECT_EQ(NextEffectDegree(c.degree, c.steps, c.step), c.next);
}

TEST(SuperTileOffsets, StayInsideOneImageSize) {
    std::int32_t x = 0;
    for (int i = 0; i < 200; ++i) {
        x = WrapTileOffset(x + 3, 100);
        ASSERT_GT(x, -100);
        ASSERT_LE(x, 0);
    }
    const struct {
        std::int32_t offset, size, wrapped;
    } cases[] = {
        {3, 100, -97}, {100, 100, 0}, {-100, 100, 0}, {-101, 100, -1}, {250, 100, -50}, {-7, 0, -7},
    };
    // The range is above -size up to 0: 250 leaves 50 past a multiple of 100 and becomes -50. A
    // size of 0 returns the offset unchanged.
    for (const auto& c : cases) EXPECT_EQ(WrapTileOffset(c.offset, c.size), c.wrapped);
}

}  // namespace
