/*
 * Checks that ticks are a 32-bit count that wraps, and that unsigned subtraction still gives the
 * elapsed time.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

TEST(Clock, VirtualClockWrapsLikeTheSystemCounter) {
    // This start is 16 ticks before the wrap, so advancing by 32 lands on 16.
    platform::UseVirtualClock(0xFFFFFFF0u);
    const std::uint32_t start = platform::GetTickCount();
    platform::AdvanceVirtualClock(0x20);
    const std::uint32_t now = platform::GetTickCount();
    platform::UseRealClock();
    EXPECT_EQ(now, 0x10u);
    EXPECT_EQ(static_cast<std::uint32_t>(now - start), 0x20u);  // elapsed time survives the wrap
}

TEST(Clock, RealClockAdvancesAcrossSleep) {
    const std::uint32_t start = platform::GetTickCount();
    platform::Sleep(30);
    // One tick less than the sleep, to allow for rounding to whole ticks.
    EXPECT_GE(static_cast<std::uint32_t>(platform::GetTickCount() - start), 29u);
}
