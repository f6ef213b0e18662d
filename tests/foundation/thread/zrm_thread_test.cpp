/*
 * Starts real threads and checks how the thread class runs its message loop, hands out its handle,
 * waits and reports progress. Begin starts the body, messages reach the thread by its id, and a
 * quit message ends the loop; results are read once the handle's Ended event has been waited for.
 * The subclasses supply bodies that loop, end at once or block. Closing the handle allows another
 * Begin.
 */
#include "foundation/thread/zrm_thread.h"

#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "foundation/system/library.h"
#include "foundation/system/task_record.h"
#include "platform/clock.h"

namespace {

// Records what its body saw of the engine's per-thread state.
class ProbeThread : public VZRMThread {
public:
    std::atomic<bool> hadRecord{false};
    std::atomic<int> dispatched{0};
    std::uint32_t Run() override {
        // The record is looked up on the new thread itself, before the base Run enters the loop.
        hadRecord = GetTaskRecord() != nullptr;
        return VZRMThread::Run();
    }
    // Counts on whichever thread calls it; WaitThread runs it on the waiting caller's.
    void Dispatch(const platform::Message& message) override {
        ++dispatched;
        VZRMThread::Dispatch(message);
    }
};

class QuickThread : public VZRMThread {
public:
    std::uint32_t Run() override { return 9; }
};

// Closes the library on leaving the test, also when an ASSERT returns early. Declared before the
// thread pointer, it outlives the thread object.
struct LibraryScope {
    LibraryScope() { zrmInitializeLibrary(); }
    ~LibraryScope() { zrmCloseLibrary(); }
};

}  // namespace

TEST(VZRMThread, RunsTheMessageLoopWithATaskUntilQuit) {
    LibraryScope library;
    std::unique_ptr<ProbeThread> thread(new ProbeThread);
    EXPECT_STREQ(thread->GetClassName(), "VZRMThread");
    ASSERT_EQ(thread->Begin(0, 0), 0);
    EXPECT_EQ(thread->Begin(0, 0), 1);  // one thread only
    // The queue exists as soon as Begin returns.
    int seen = 0;
    auto procedure = [](const platform::Message& m, void* user) -> std::intptr_t {
        *static_cast<int*>(user) += static_cast<int>(m.wParam);
        return 0;
    };
    // A post that names this target reaches the procedure, which adds wParam to a plain int. The
    // test reads that int after the thread has ended.
    const std::uintptr_t target = platform::RegisterMessageTarget(procedure, &seen);
    ASSERT_TRUE(platform::PostThreadMessage(thread->GetThreadId(), target, 0x401, 5, 0));
    ASSERT_TRUE(platform::PostThreadMessage(thread->GetThreadId(), 0, 0x402, 0, 0));
    ASSERT_TRUE(platform::PostThreadMessage(thread->GetThreadId(), 0, platform::kMessageQuit, 0, 0));
    ASSERT_EQ(thread->GetThread()->Ended()->Wait(platform::kInfinite), 0);
    EXPECT_TRUE(thread->hadRecord);
    // The message for the target and the one with target 0 both count; the quit message does not.
    EXPECT_EQ(thread->dispatched.load(), 2);
    EXPECT_EQ(seen, 5);
    std::uint32_t code = 1;
    ASSERT_TRUE(thread->GetThread()->GetExitCode(&code));
    EXPECT_EQ(code, 0u);
    thread->CloseThread();
    EXPECT_EQ(thread->GetThread(), nullptr);
    platform::UnregisterMessageTarget(target);
}

TEST(VZRMThread, BeginReturnsForABodyThatEndsAtOnceAndCanStartAgainAfterClose) {
    std::unique_ptr<QuickThread> thread(new QuickThread);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(thread->Begin(0, 0), 0);
        ASSERT_EQ(thread->GetThread()->Ended()->Wait(platform::kInfinite), 0);
        std::uint32_t code = 0;
        ASSERT_TRUE(thread->GetThread()->GetExitCode(&code));
        EXPECT_EQ(code, 9u);
        EXPECT_EQ(thread->Begin(0, 0), 1);  // the ended thread's handle is still held
        thread->CloseThread();
    }
}

TEST(VZRMThread, ATakenHandleOutlivesTheObject) {
    auto* thread = new QuickThread;
    EXPECT_EQ(thread->TakeThread(), nullptr);
    ASSERT_EQ(thread->Begin(0, 0), 0);
    // Ownership moves to the caller, so the exit code can still be read after the object is gone.
    std::unique_ptr<platform::Thread> handle = thread->TakeThread();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(thread->GetThread(), nullptr);
    ASSERT_EQ(handle->Ended()->Wait(platform::kInfinite), 0);
    delete thread;
    std::uint32_t code = 0;
    ASSERT_TRUE(handle->GetExitCode(&code));
    EXPECT_EQ(code, 9u);
}

namespace {
// A body that leaves its object alone once it has reported that it runs.
platform::Event g_bodyRuns(true, false);
platform::Event g_gate(true, false);
platform::Event g_bodyDone(true, false);
// Uses events outside the object, which stay valid after it is deleted.
class GatedThread : public VZRMThread {
public:
    std::uint32_t Run() override {
        g_bodyRuns.Set();
        g_gate.Wait(platform::kInfinite);
        g_bodyDone.Set();
        return 0;
    }
};
}  // namespace

TEST(VZRMThread, DeletingTheObjectDoesNotWaitForTheThread) {
    auto* thread = new GatedThread;
    ASSERT_EQ(thread->Begin(0, 0), 0);
    // Deleting earlier could destroy the object before its Run was entered.
    g_bodyRuns.Wait(platform::kInfinite);
    delete thread;  // returns while the body still waits
    // Still unset, since the gate is closed; a destructor that waited for the body would not have
    // returned.
    EXPECT_FALSE(g_bodyDone.IsSet());
    g_gate.Set();
    EXPECT_EQ(g_bodyDone.Wait(platform::kInfinite), 0);
}

TEST(VZRMThread, WaitThreadDispatchesTheCallersMessagesAndStopsAtQuitOrLimit) {
    std::unique_ptr<ProbeThread> waiter(new ProbeThread);
    ASSERT_EQ(waiter->Begin(0, 0), 0);
    std::unique_ptr<QuickThread> quick(new QuickThread);
    std::thread caller([&] {
        // The queue belongs to the calling thread and has to exist before that thread posts to
        // itself.
        platform::CreateMessageQueue();
        const auto self = platform::CurrentThreadId();
        // The limit passes while the waited-for thread runs on.
        EXPECT_EQ(waiter->WaitThread(40, 0, 0, 0), 4);
        // The caller's own messages are dispatched while it waits, and a quit ends the wait.
        platform::PostThreadMessage(self, 0, 0x401, 0, 0);
        platform::PostThreadMessage(self, 0, 0x402, 0, 0);
        platform::PostThreadMessage(self, 0, platform::kMessageQuit, 0, 0);
        // The result tells why the wait ended: 0 for the thread's end, 2 for a quit, 4 for the
        // time limit. The two messages came from the caller's queue but went through the waiter's
        // Dispatch.
        EXPECT_EQ(waiter->WaitThread(platform::kInfinite, 0, 0, 0), 2);
        EXPECT_EQ(waiter->dispatched.load(), 2);
        ASSERT_EQ(quick->Begin(0, 0), 0);
        EXPECT_EQ(quick->WaitThread(platform::kInfinite, 0, 0, 0), 0);
    });
    caller.join();
    // The waiter is still in its loop, as the earlier quit went to the caller. It must end before
    // its object is deleted.
    platform::PostThreadMessage(waiter->GetThreadId(), 0, platform::kMessageQuit, 0, 0);
    waiter->GetThread()->Ended()->Wait(platform::kInfinite);
}

TEST(VZRMThread, ProgressFollowsTheClock) {
    platform::UseVirtualClock(1000);
    VZRMThread thread;
    struct Case {
        std::uint32_t advance;
        std::int32_t progress;
    };
    thread.StartProgress(1000, 100);
    // Advances add up. Progress is elapsed * scale / duration, rounded down and capped at the
    // scale: 999 * 100 / 1000 gives 99, and 6000 elapsed stays at 100.
    const Case cases[] = {{0, 0}, {500, 50}, {499, 99}, {1, 100}, {5000, 100}};
    for (const Case& c : cases) {
        platform::AdvanceVirtualClock(c.advance);
        EXPECT_EQ(thread.GetProgress(), c.progress);
    }
    // A scale whose product with the duration needs 64 bits.
    thread.StartProgress(2000000, 2000000);
    platform::AdvanceVirtualClock(1000000);
    EXPECT_EQ(thread.GetProgress(), 1000000);
    // A zero duration gives 0 instead of a division by zero.
    thread.StartProgress(0, 100);
    EXPECT_EQ(thread.GetProgress(), 0);
    thread.StartProgress(1000, 100);
    platform::UseVirtualClock(500);  // the clock went back: the elapsed time is negative
    EXPECT_EQ(thread.GetProgress(), 0);
    platform::UseRealClock();
}
