#include "platform/thread.h"

#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

using platform::Thread;

namespace {

std::uint32_t ReturnArgument(void* argument) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(argument));
}

// The thread reports its id and waits until the test opens the gate.
struct Gate {
    std::atomic<platform::ThreadId> id{0};
    platform::Event open{true, false};
};

std::uint32_t ReportIdAndWait(void* argument) {
    auto* gate = static_cast<Gate*>(argument);
    gate->id = platform::CurrentThreadId();
    gate->open.Wait(platform::kInfinite);
    return 7;
}

}  // namespace

TEST(Thread, EndedEventAndExitCodeFollowTheProcedure) {
    Gate gate;
    std::unique_ptr<Thread> thread(Thread::Start(&ReportIdAndWait, &gate, 0));
    ASSERT_NE(thread, nullptr);
    std::uint32_t code = 0;
    EXPECT_FALSE(thread->GetExitCode(&code));
    EXPECT_EQ(thread->Ended()->Wait(20), platform::kWaitTimeout);
    gate.open.Set();
    ASSERT_EQ(thread->Ended()->Wait(platform::kInfinite), 0);
    EXPECT_EQ(thread->Id(), gate.id.load());
    EXPECT_NE(thread->Id(), platform::CurrentThreadId());
    ASSERT_TRUE(thread->GetExitCode(&code));
    EXPECT_EQ(code, 7u);
}

TEST(Thread, HandleDeletedBeforeTheThreadEndsLeavesItRunning) {
    // The detached thread may still touch the gate after the test returns: it must outlive it.
    static Gate gate;
    delete Thread::Start(&ReportIdAndWait, &gate, 0);
    gate.open.Set();  // the thread finishes on its own; sanitizers see no leak or race
    std::unique_ptr<Thread> other(Thread::Start(&ReturnArgument, reinterpret_cast<void*>(3), 0));
    ASSERT_EQ(other->Ended()->Wait(platform::kInfinite), 0);
}

TEST(Thread, StackSizeIsAMinimum) {
    // A request far below the system's default and one far above it both start.
    for (std::size_t size : {std::size_t{1}, std::size_t{4096}, std::size_t{32} << 20}) {
        std::unique_ptr<Thread> thread(
            Thread::Start(&ReturnArgument, reinterpret_cast<void*>(size & 0xFF), size));
        ASSERT_NE(thread, nullptr) << size;
        ASSERT_EQ(thread->Ended()->Wait(platform::kInfinite), 0);
        std::uint32_t code = 0;
        ASSERT_TRUE(thread->GetExitCode(&code));
        EXPECT_EQ(code, size & 0xFF);
    }
}

TEST(Thread, LoweringThePriorityIsAlwaysAllowed) {
    Gate gate;
    std::unique_ptr<Thread> thread(Thread::Start(&ReportIdAndWait, &gate, 0));
    EXPECT_EQ(thread->GetPriority(), platform::ThreadPriority::kNormal);
    EXPECT_TRUE(thread->SetPriority(platform::ThreadPriority::kLowest));
    EXPECT_EQ(thread->GetPriority(), platform::ThreadPriority::kLowest);
    gate.open.Set();
    thread->Ended()->Wait(platform::kInfinite);
    EXPECT_FALSE(thread->SetPriority(platform::ThreadPriority::kNormal));
}
