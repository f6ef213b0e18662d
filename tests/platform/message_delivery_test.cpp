// Sent messages with replies, paint requests, timers, registered codes and work handed to a
// target's thread.
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/closure_queue.h"
#include "platform/message_queue.h"

using platform::Message;

namespace {

// A thread with a queue and one registered target whose procedure answers wParam + 1000 and
// records the thread it ran on; it pumps until quit.
struct Pump {
    // Zero until Body registers the procedure. The constructor returns only after that, so tests
    // can read it without waiting.
    std::atomic<std::uintptr_t> target{0};
    std::atomic<platform::ThreadId> ranOn{0};
    std::atomic<int> handled{0};
    platform::Event ready{true, false};
    // Manual-reset and set from the start, so calls pass straight through until a test resets it,
    // and one Set then lets all held calls go.
    platform::Event release{true, true};  // the procedure waits on it: tests hold the pump busy
    std::unique_ptr<platform::Thread> thread;

    // The wait comes before anything is recorded, so while release is reset a held call leaves
    // ranOn and handled unchanged. Code kMessageUser + 1 is kept for closures: wParam then names
    // the entry to run, and the closure's own result becomes the answer. Other codes answer wParam
    // + 1000, so 5 gives 1005.
    static std::intptr_t Procedure(const Message& m, void* user) {
        auto* self = static_cast<Pump*>(user);
        self->release.Wait(platform::kInfinite);
        self->ranOn = platform::CurrentThreadId();
        ++self->handled;
        if (m.code == platform::kMessageUser + 1) return platform::RunClosure(m.target, m.wParam);
        return static_cast<std::intptr_t>(m.wParam) + 1000;
    }
    // Registering here, not in the constructor, makes this thread the target's owner. Both the
    // target and the queue must exist before ready is set, because a test may send or post as soon
    // as the constructor returns.
    static std::uint32_t Body(void* argument) {
        auto* self = static_cast<Pump*>(argument);
        self->target = platform::RegisterMessageTarget(&Procedure, self);
        platform::CreateMessageQueue();
        self->ready.Set();
        Message m;
        while (platform::GetMessage(&m)) platform::DispatchMessage(m);
        platform::UnregisterMessageTarget(self->target);
        return 0;
    }
    Pump() {
        thread.reset(platform::Thread::Start(&Body, this, 0));
        ready.Wait(platform::kInfinite);
    }
    // The order matters: a pump held in Procedure would never reach the quit message, so release
    // is set first. The final wait keeps the members alive until the thread, which uses them
    // through a plain pointer, has ended.
    ~Pump() {
        release.Set();
        platform::PostThreadMessage(thread->Id(), 0, platform::kMessageQuit, 0, 0);
        thread->Ended()->Wait(platform::kInfinite);
    }
};

// Takes whatever the filter passes from the calling thread's own queue, without waiting, so it
// must run on the thread under test. Taking a message has effects: a paint request is used up and
// a timer starts its next period.
std::vector<Message> Drain(const platform::MessageFilter& filter = {}) {
    std::vector<Message> taken;
    Message m;
    while (platform::PeekMessage(&m, filter, true)) taken.push_back(m);
    return taken;
}

}  // namespace

// The answer travels back through the procedure's return value: wParam 5 comes back as 1005, and
// ranOn shows that the pump's thread, not the sender, did the work.
TEST(SentMessage, RunsOnTheOwnersThreadAndAnswers) {
    Pump pump;
    std::intptr_t result = 0;
    ASSERT_TRUE(platform::SendThreadMessage(pump.thread->Id(), pump.target, platform::kMessageUser, 5, 0,
                                            platform::kInfinite, &result));
    EXPECT_EQ(result, 1005);
    EXPECT_EQ(pump.ranOn, pump.thread->Id());
    EXPECT_EQ(platform::GetTargetThread(pump.target), pump.thread->Id());
}

TEST(SentMessage, ToTheOwnThreadCallsTheProcedureAtOnce) {
    struct Local {
        static std::intptr_t Procedure(const Message& m, void*) { return m.lParam * 2; }
    };
    // This thread runs no message loop and the send below has a timeout of 0, so the answer 21 * 2
    // = 42 can come only from a direct call within the send.
    const std::uintptr_t target = platform::RegisterMessageTarget(&Local::Procedure, nullptr);
    std::intptr_t result = 0;
    EXPECT_TRUE(platform::SendThreadMessage(platform::CurrentThreadId(), target, platform::kMessageUser, 0,
                                            21, 0, &result));
    EXPECT_EQ(result, 42);
    platform::UnregisterMessageTarget(target);
}

TEST(SentMessage, TimeOutGivesFalseAndTheMessageIsStillHandled) {
    Pump pump;
    // With release reset, whichever message reaches the procedure first stays there, so nothing
    // can be answered within the 30 ms given below.
    pump.release.Reset();
    // The first send occupies the pump; the second waits behind it and times out.
    std::thread first([&] {
        platform::SendThreadMessage(pump.thread->Id(), pump.target, platform::kMessageUser, 1, 0,
                                    platform::kInfinite, nullptr);
    });
    std::intptr_t result = -1;
    EXPECT_FALSE(platform::SendThreadMessage(pump.thread->Id(), pump.target, platform::kMessageUser, 2, 0, 30,
                                             &result));
    // A send that times out leaves the caller's result as it was.
    EXPECT_EQ(result, -1);
    // Must come before the join: the first sender waits without limit and returns only once the
    // procedure is let go.
    pump.release.Set();
    first.join();
    // A third send is answered only after the one that timed out was handled.
    ASSERT_TRUE(platform::SendThreadMessage(pump.thread->Id(), pump.target, platform::kMessageUser, 3, 0,
                                            platform::kInfinite, &result));
    EXPECT_EQ(result, 1003);
    // The count of 3 includes the message whose sender had given up: a timeout ends the wait, not
    // the delivery.
    EXPECT_EQ(pump.handled, 3);
}

TEST(SentMessage, ASenderHandlesWhatIsSentToItWhileItWaits) {
    // The pump's procedure sends back to this thread before it answers: without handling sent
    // messages while waiting, both threads would wait for ever.
    struct Back {
        std::uintptr_t target = 0;
        platform::ThreadId thread = 0;
        static std::intptr_t Procedure(const Message& m, void*) { return m.lParam + 7; }
        // Runs on the other thread and blocks there until the first thread has answered. With
        // lParam 3, Procedure returns 3 + 7 = 10 and this returns 10 * 10 = 100.
        static std::intptr_t Forward(const Message& m, void* user) {
            auto* self = static_cast<Back*>(user);
            std::intptr_t inner = 0;
            platform::SendThreadMessage(self->thread, self->target, platform::kMessageUser, 0, m.lParam,
                                        platform::kInfinite, &inner);
            return inner * 10;
        }
    } back;
    // Both fields of back are filled in before the other thread starts, since Forward reads them
    // without a lock.
    back.thread = platform::CurrentThreadId();
    back.target = platform::RegisterMessageTarget(&Back::Procedure, nullptr);
    platform::CreateMessageQueue();
    std::atomic<std::uintptr_t> forward{0};
    platform::Event ready(true, false);
    std::thread other([&] {
        // Registered on the new thread so that Forward runs there, and stored before ready is set,
        // because the main thread uses the value right after its wait.
        forward = platform::RegisterMessageTarget(&Back::Forward, &back);
        platform::CreateMessageQueue();
        ready.Set();
        Message m;
        while (platform::GetMessage(&m)) platform::DispatchMessage(m);
    });
    ready.Wait(platform::kInfinite);
    const platform::ThreadId otherId = platform::GetTargetThread(forward);
    std::intptr_t result = 0;
    // While this call waits for its answer it must also run Back::Procedure for the nested send.
    // The 100 proves that both calls completed.
    ASSERT_TRUE(platform::SendThreadMessage(otherId, forward, platform::kMessageUser, 0, 3,
                                            platform::kInfinite, &result));
    EXPECT_EQ(result, 100);
    // Forward's thread leaves its loop only on a quit message, so this has to be posted before the
    // join.
    platform::PostThreadMessage(otherId, 0, platform::kMessageQuit, 0, 0);
    other.join();
    platform::UnregisterMessageTarget(back.target);
}

TEST(SentMessage, AQueueThatEndsReleasesItsSendersWithZero) {
    platform::Event ready(true, false);
    auto body = [](void* argument) -> std::uint32_t {
        platform::CreateMessageQueue();
        static_cast<platform::Event*>(argument)->Set();
        // No posted message passes this filter: the wait ends when a sent one arrives, and the
        // thread ends without handling it.
        platform::WaitForEventsOrMessage(nullptr, 0, platform::kInfinite, {1, 1, 1});
        return 0;
    };
    // The body captures nothing, so it converts to the plain function pointer that Start takes,
    // and the event reaches it through the argument.
    std::unique_ptr<platform::Thread> thread(platform::Thread::Start(body, &ready, 0));
    ready.Wait(platform::kInfinite);
    std::intptr_t result = -1;
    // Target 1 is never registered here, which does not matter because the message is never
    // dispatched. The send still counts as answered: it returns true, and result changes from -1
    // to 0.
    EXPECT_TRUE(platform::SendThreadMessage(thread->Id(), 1, platform::kMessageUser, 0, 0,
                                            platform::kInfinite, &result));
    EXPECT_EQ(result, 0);
    thread->Ended()->Wait(platform::kInfinite);
    // Once the thread has ended there is no queue to send to, so the call fails at once, even with
    // an unlimited timeout.
    EXPECT_FALSE(platform::SendThreadMessage(thread->Id(), 1, platform::kMessageUser, 0, 0,
                                             platform::kInfinite, &result));
}

TEST(PaintRequest, RequestsCoalesceAndComeAfterPostedMessages) {
    // A thread of its own gives the test a fresh queue, so no message left by another test can
    // disturb the counts.
    std::thread t([] {
        platform::CreateMessageQueue();
        const auto self = platform::CurrentThreadId();
        // Three requests for target 10 and one for target 11 should leave two paint messages,
        // because requests are merged per target and not across targets.
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(platform::RequestPaint(self, 10));
        ASSERT_TRUE(platform::RequestPaint(self, 11));
        platform::PostThreadMessage(self, 10, 0x401, 0, 0);
        struct Case {
            platform::MessageFilter filter;
            std::vector<std::pair<std::uintptr_t, std::uint32_t>> expected;
        };
        // Each case drains what its filter passes and leaves the rest.
        const Case cases[] = {
            {{0, 0x400, 0x500}, {{10, 0x401}}},             // paint lies outside the range
            {{11, 0, 0}, {{11, platform::kMessagePaint}}},  // by target
            {{}, {{10, platform::kMessagePaint}}},          // three requests, one message
            {{}, {}},
        };
        // The cases share one queue and depend on their order: the first takes 0x401, the second
        // the paint for 11, the third the paint for 10, and the last finds nothing.
        for (const Case& c : cases) {
            const auto taken = Drain(c.filter);
            ASSERT_EQ(taken.size(), c.expected.size());
            for (std::size_t i = 0; i < taken.size(); ++i) {
                EXPECT_EQ(taken[i].target, c.expected[i].first);
                EXPECT_EQ(taken[i].code, c.expected[i].second);
            }
        }
        // A request after the message was taken makes a new one; a cancelled one makes none.
        platform::RequestPaint(self, 10);
        EXPECT_EQ(Drain().size(), 1u);
        platform::RequestPaint(self, 10);
        platform::CancelPaint(self, 10);
        EXPECT_TRUE(Drain().empty());
    });
    t.join();
    // Asking on behalf of a thread id that has no queue is reported as a failure.
    EXPECT_FALSE(platform::RequestPaint(0x7FFFFFFF, 10));
}

TEST(Timer, FiresOnceForEveryTakenPeriodOnTheVirtualClock) {
    std::thread t([] {
        // The virtual clock goes in before the timers are set, so their first periods are counted
        // from its time and not from real time.
        platform::UseVirtualClock(1000);
        platform::SetTimer(20, 7, 16);
        platform::SetTimer(21, 1, 3);  // raised to the shortest period
        struct Step {
            std::uint32_t advance;
            std::vector<std::pair<std::uintptr_t, std::uintptr_t>> expected;  // target, id
        };
        // The steps add up to 0, 9, 10, 15, 16, 116, 125 and 132 ms. Both timers are taken at 116,
        // so the short one is next due at 126 and the long one at 132. Nothing is ready at 125,
        // and both are at 132. A schedule fixed to the start time would give other results.
        const Step steps[] = {
            {0, {}},
            {9, {}},
            {1, {{21, 1}}},             // 10 ms: the short timer
            {5, {}},                    // 15 ms
            {1, {{20, 7}}},             // 16 ms
            {100, {{20, 7}, {21, 1}}},  // many periods passed: one message each
            {9, {}},                    // periods run from when the message was taken
            {7, {{20, 7}, {21, 1}}},    // in the order the timers were set
        };
        for (const Step& s : steps) {
            platform::AdvanceVirtualClock(s.advance);
            const auto taken = Drain();
            ASSERT_EQ(taken.size(), s.expected.size()) << "after " << s.advance;
            for (std::size_t i = 0; i < taken.size(); ++i) {
                EXPECT_EQ(taken[i].code, platform::kMessageTimer);
                EXPECT_EQ(taken[i].target, s.expected[i].first);
                EXPECT_EQ(taken[i].wParam, s.expected[i].second);
            }
        }
        // Setting an id again restarts it; killing it ends it.
        platform::SetTimer(20, 7, 50);
        platform::AdvanceVirtualClock(40);
        // The filter is needed because the timer of target 21 is still running and comes due
        // during this advance.
        EXPECT_EQ(Drain({20, 0, 0}).size(), 0u);
        platform::AdvanceVirtualClock(10);
        EXPECT_EQ(Drain({20, 0, 0}).size(), 1u);
        EXPECT_TRUE(platform::KillTimer(20, 7));
        // KillTimer tells whether there was a timer to end, so a second call for the same id gives
        // false.
        EXPECT_FALSE(platform::KillTimer(20, 7));
        EXPECT_TRUE(platform::KillTimer(21, 1));
        platform::AdvanceVirtualClock(1000);
        EXPECT_TRUE(Drain().empty());
        // The clock is shared by the whole process, so later tests that use real timers depend on
        // this.
        platform::UseRealClock();
    });
    t.join();
}

TEST(Timer, AWaitingLoopWakesWhenTheVirtualClockReachesTheTimer) {
    platform::UseVirtualClock(0);
    platform::Event waiting(true, false);
    Message m{};
    std::thread t([&] {
        platform::SetTimer(30, 2, 20);
        // Set only after the timer exists. Otherwise the clock could move before the period began,
        // and the two advances would fall short of 20 ms.
        waiting.Set();
        platform::GetMessage(&m);
    });
    waiting.Wait(platform::kInfinite);
    // The first step reaches only half the period, so the loop must keep waiting. The second
    // reaches 20 ms and has to wake it, as no real time is involved.
    platform::AdvanceVirtualClock(10);
    platform::AdvanceVirtualClock(10);
    // The join comes before the checks because the other thread writes m.
    t.join();
    EXPECT_EQ(m.code, platform::kMessageTimer);
    EXPECT_EQ(m.target, 30u);
    platform::UseRealClock();
}

TEST(Timer, AWaitingLoopWakesWhenARealTimerComesDue) {
    std::thread t([] {
        // Nothing posts to this thread, so GetMessage can return only if its wait ends by itself
        // when the 10 ms have passed.
        platform::SetTimer(31, 3, 10);
        Message m;
        ASSERT_TRUE(platform::GetMessage(&m));
        EXPECT_EQ(m.code, platform::kMessageTimer);
        EXPECT_EQ(m.wParam, 3u);
    });
    t.join();
}

TEST(RegisteredMessage, OneCodePerNameWithoutRegardToCase) {
    const std::uint32_t a = platform::RegisterMessage("ZRM_GAMEWINDOW_SET_OPT_FLAG");
    const std::uint32_t b = platform::RegisterMessage("VInputFilter_BeginFilter");
    struct Case {
        const char* name;
        std::uint32_t expected;
    };
    // Changing the case must give the same code again, and an empty or null name gives 0 instead
    // of a code.
    const Case cases[] = {
        {"ZRM_GAMEWINDOW_SET_OPT_FLAG", a},
        {"zrm_gamewindow_set_opt_flag", a},
        {"VINPUTFILTER_BEGINFILTER", b},
        {"", 0},
        {nullptr, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::RegisterMessage(c.name), c.expected);
    EXPECT_NE(a, b);
    // Codes must stay inside the registered range so that they cannot collide with fixed codes
    // outside it.
    for (std::uint32_t code : {a, b}) {
        EXPECT_GE(code, platform::kFirstRegisteredMessage);
        EXPECT_LE(code, platform::kLastRegisteredMessage);
    }
}

TEST(Closure, WorkRunsOnTheTargetsThreadAndOnlyFromItsOwnEntry) {
    Pump pump;
    std::atomic<platform::ThreadId> ranOn{0};
    std::intptr_t result = 0;
    // The closure travels as an ordinary sent message whose wParam names its entry.
    // Pump::Procedure passes that to RunClosure on the pump's thread, and the 77 comes back as the
    // message's answer.
    ASSERT_TRUE(platform::SendClosure(
        pump.target, platform::kMessageUser + 1,
        [&] {
            ranOn = platform::CurrentThreadId();
            return std::intptr_t{77};
        },
        platform::kInfinite, &result));
    EXPECT_EQ(result, 77);
    EXPECT_EQ(ranOn, pump.thread->Id());

    // Posted work runs once; a forged message naming no entry, or an entry of another target,
    // runs nothing.
    std::atomic<int> runs{0};
    ASSERT_TRUE(platform::PostClosure(pump.target, platform::kMessageUser + 1,
                                      [&] { return std::intptr_t{++runs}; }));
    // Zero, an arbitrary number and the address of a real function: a wParam counts only if it
    // names a stored entry, whatever it might point to.
    const std::uintptr_t forgedEntries[] = {0, 0xDEADBEEF, reinterpret_cast<std::uintptr_t>(&Drain)};
    for (std::uintptr_t entry : forgedEntries) {
        // The send itself succeeds, since the target exists and its procedure answers. Only the
        // lookup fails, which shows as the result 0.
        ASSERT_TRUE(platform::SendThreadMessage(pump.thread->Id(), pump.target, platform::kMessageUser + 1,
                                                entry, 0, platform::kInfinite, &result));
        EXPECT_EQ(result, 0);
    }
    // Sent messages go before posted ones: a second posted piece of work shows that the first ran.
    platform::Event barrier(true, false);
    ASSERT_TRUE(platform::PostClosure(pump.target, platform::kMessageUser + 1, [&] {
        barrier.Set();
        return std::intptr_t{0};
    }));
    // Posted work is handled in order, so once the barrier is set the earlier closure has finished
    // and runs can be checked.
    barrier.Wait(platform::kInfinite);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(platform::RunClosure(pump.target, 1), 0);  // this thread is not the target's

    // A target that is not registered has no thread to run the work, so the post is refused.
    EXPECT_FALSE(
        platform::PostClosure(0x7FFFFFF0, platform::kMessageUser + 1, [] { return std::intptr_t{0}; }));
    // An empty function is refused, although the target itself is valid.
    EXPECT_FALSE(platform::SendClosure(pump.target, platform::kMessageUser + 1, nullptr, 0, &result));
}
