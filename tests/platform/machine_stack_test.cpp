#include "platform/machine_stack.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

#include "platform/thread.h"

namespace {

// What is left in a frame that holds 64 KiB of its own.
__attribute__((noinline)) std::size_t LeftInADeeperFrame() {
    volatile char buffer[64 * 1024];
    buffer[0] = 1;
    return platform::MachineStackLeft() + static_cast<std::size_t>(buffer[0] - 1);
}

struct Measure {
    std::size_t here = 0;
    std::size_t deeper = 0;
};

std::uint32_t MeasureOnThread(void* argument) {
    auto* measure = static_cast<Measure*>(argument);
    measure->here = platform::MachineStackLeft();
    measure->deeper = LeftInADeeperFrame();
    return 0;
}

// What is left shrinks as frames go deeper and stays within the thread's stack: on the main
// thread and on a thread started with a stack larger than the system's default.
TEST(MachineStack, WhatIsLeftShrinksWithDeeperFrames) {
    struct Case {
        std::size_t stackSize;  // 0: the calling (main test) thread
        std::size_t atLeast;
        std::size_t atMost;
    };
    const Case cases[] = {
        {0, std::size_t{64} << 10, std::size_t{1} << 30},
        {std::size_t{64} << 20, std::size_t{63} << 20, std::size_t{64} << 20},
    };
    for (const Case& c : cases) {
        Measure measure;
        if (c.stackSize == 0) {
            MeasureOnThread(&measure);
        } else {
            std::unique_ptr<platform::Thread> thread(
                platform::Thread::Start(&MeasureOnThread, &measure, c.stackSize));
            ASSERT_NE(thread, nullptr);
            ASSERT_EQ(thread->Ended()->Wait(10000), 0);
        }
        EXPECT_GE(measure.here, c.atLeast) << c.stackSize;
        EXPECT_LE(measure.here, c.atMost) << c.stackSize;
        EXPECT_LE(measure.deeper + (std::size_t{64} << 10), measure.here) << c.stackSize;
    }
}

}  // namespace
