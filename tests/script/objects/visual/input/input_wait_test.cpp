// A script's wait for input on the virtual clock: which waits the engine is asked for, and when the
// wait gives up.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/input/input_filter.h"
#include "platform/clock.h"
#include "script/objects/visual/input/input_wait.h"

namespace {

class InputWait : public ::testing::Test {
protected:
    void SetUp() override { platform::UseVirtualClock(0xFFFFFF00u); }  // wraps while waiting
    void TearDown() override { platform::UseRealClock(); }
};

TEST_F(InputWait, ShortWaitsAreOnePieceLongOnesComeInSlicesUntilAnEventTheTimeOrAStop) {
    struct Case {
        const char* what;
        std::uint32_t timeout;
        int eventOnWait;      // the wait (from 1) that brings an event; 0: none does
        int runningForWaits;  // the script stops after that many waits; -1: never
        int result;
        std::vector<std::uint32_t> waits;
    };
    const std::vector<std::uint32_t> hundredSlices(100, kInputWaitSlice);
    const Case cases[] = {
        {"a poll", 0, 0, -1, kInputFilterTimeout, {0}},
        {"999 ms is one wait", 999, 0, -1, kInputFilterTimeout, {999}},
        {"a short wait that brings an event", 500, 1, -1, 0, {500}},
        {"1000 ms comes in slices until the time is up", 1000, 0, -1, kInputFilterTimeout, hundredSlices},
        {"an event ends the slices", 1000, 3, -1, 0, {10, 10, 10}},
        {"-1 waits until the script stops", 0xFFFFFFFFu, 0, 4, kInputFilterTimeout, {10, 10, 10, 10}},
        {"a script that does not run does not wait", 5000, 0, 0, kInputFilterTimeout, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> waits;
        const int result = WaitForInputEvent(
            c.timeout,
            [&](std::uint32_t milliseconds) {
                waits.push_back(milliseconds);
                platform::AdvanceVirtualClock(milliseconds);
                return static_cast<int>(waits.size()) == c.eventOnWait ? 0 : kInputFilterTimeout;
            },
            [&] { return c.runningForWaits < 0 || static_cast<int>(waits.size()) < c.runningForWaits; });
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(waits, c.waits) << c.what;
    }
}

}  // namespace
