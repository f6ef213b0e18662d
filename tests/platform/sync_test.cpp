/*
 * Exercises events, waits on several events, a timed mutex, a critical section and per-thread
 * storage, using helper threads wherever the outcome depends on who is calling. A wait gives 0 or
 * the index of the event that released it, and kWaitTimeout when the time runs out. Helper threads
 * capture locals by reference, so each test joins them before those locals go away, and results
 * written by a plain assignment are read only after the join.
 */
#include "platform/sync.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using platform::Event;
using platform::kWaitTimeout;

TEST(Event, ManualResetStaysSetUntilReset) {
    Event e(true, false);
    EXPECT_EQ(e.Wait(0), kWaitTimeout);
    e.Set();
    EXPECT_EQ(e.Wait(0), 0);
    // The second wait succeeds too, because a wait does not consume a manual-reset event.
    EXPECT_EQ(e.Wait(0), 0);
    e.Reset();
    EXPECT_EQ(e.Wait(10), kWaitTimeout);
}

TEST(Event, AutoResetReleasesOneWaiter) {
    Event e(false, true);
    EXPECT_EQ(e.Wait(0), 0);
    // The wait before this one consumed the initial set state, so nothing is left for a second
    // waiter.
    EXPECT_EQ(e.Wait(0), kWaitTimeout);
    EXPECT_FALSE(e.IsSet());
}

TEST(Event, SetFromAnotherThreadWakesWaiter) {
    Event e(false, false);
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        e.Set();
    });
    EXPECT_EQ(e.Wait(platform::kInfinite), 0);
    t.join();
}

TEST(Event, AutoResetWakesExactlyOneOfTwoWaiters) {
    Event e(false, false);
    std::atomic<int> woke{0};
    auto waiter = [&] {
        // The wait is bounded so that the thread that loses the race times out and can be joined;
        // an infinite wait would hang the test.
        if (e.Wait(300) == 0) ++woke;
    };
    std::thread a(waiter), b(waiter);
    // The pause gives both threads time to be asleep in Wait, so that Set has two candidates to
    // wake.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    e.Set();
    a.join();
    b.join();
    EXPECT_EQ(woke.load(), 1);
}

TEST(WaitForAnyEvent, ReturnsIndexOfSetEventOrTimeout) {
    Event a(true, false), b(false, false), c(true, false);
    Event* events[] = {&a, &b, &c};
    EXPECT_EQ(platform::WaitForAnyEvent(events, 3, 10), kWaitTimeout);
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        c.Set();
    });
    EXPECT_EQ(platform::WaitForAnyEvent(events, 3, 5000), 2);
    t.join();
    // Now b and c are both set. The lower index wins and consumes b, so the following call finds
    // only c, which is manual-reset and still set from before.
    b.Set();
    EXPECT_EQ(platform::WaitForAnyEvent(events, 3, 0), 1);  // lowest set index
    EXPECT_FALSE(b.IsSet());                                // automatic reset consumed
    EXPECT_EQ(platform::WaitForAnyEvent(events, 3, 0), 2);
}

TEST(WaitForAnyEvent, TimeoutIsRespected) {
    Event a(true, false);
    Event* events[] = {&a};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::WaitForAnyEvent(events, 1, 50), kWaitTimeout);
    // The bound is 5 ms below the requested 50 ms to allow for clock and timer granularity.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
}

TEST(TimedMutex, RecursiveAndTimesOutForOtherThread) {
    platform::TimedMutex m;
    ASSERT_TRUE(m.Lock(platform::kInfinite));
    ASSERT_TRUE(m.Lock(0));
    // Starts as true so that the false expected below can only come from the failed Lock in the
    // other thread.
    bool other = true;
    std::thread t([&] { other = m.Lock(30); });
    t.join();
    EXPECT_FALSE(other);
    m.Unlock();
    m.Unlock();
    // Two locks needed two unlocks before this thread could get in. It unlocks for itself, since
    // ownership belongs to the locking thread.
    std::thread u([&] {
        other = m.Lock(1000);
        if (other) m.Unlock();
    });
    u.join();
    EXPECT_TRUE(other);
}

TEST(CriticalSection, IsRecursive) {
    platform::CriticalSection cs;
    cs.Enter();
    EXPECT_TRUE(cs.TryEnter());
    cs.Leave();
    cs.Leave();
}

TEST(CriticalSection, OtherThreadsWaitUntilTheLastLeave) {
    platform::CriticalSection cs;
    cs.Enter();
    cs.Enter();
    bool taken = true;
    // The attempt has to come from another thread, because the owner would simply enter again. The
    // temporary thread is joined at once, so taken is settled before it is checked.
    std::thread([&] { taken = cs.TryEnter(); }).join();
    EXPECT_FALSE(taken);
    cs.Leave();
    std::thread([&] { taken = cs.TryEnter(); }).join();
    EXPECT_FALSE(taken);
    cs.Leave();
    std::thread([&] {
        taken = cs.TryEnter();
        if (taken) cs.Leave();
    }).join();
    EXPECT_TRUE(taken);
}

// Holders that keep the lock long enough send the others to sleep; every increment of the plain
// counter must still be seen, and every sleeper woken.
TEST(CriticalSection, ExcludesUnderContention) {
    platform::CriticalSection cs;
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                cs.Enter();
                cs.Enter();
                // Reading and writing back are separate steps with a possible sleep between them,
                // so two threads inside at once would overwrite each other's increment and leave
                // the total below 8000.
                const long seen = counter;
                // Each thread sleeps in 20 of its 2000 rounds, at a remainder of its own: thread 3
                // at i = 3, 103, 203 and so on.
                if (i % 100 == t) std::this_thread::sleep_for(std::chrono::microseconds(200));
                counter = seen + 1;
                cs.Leave();
                cs.Leave();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(counter, long{kThreads} * kRounds);
}

TEST(ThreadSlot, EachThreadSeesItsOwnValue) {
    platform::ThreadSlot slot;
    int mine = 1, theirs = 2;
    slot.Set(&mine);
    // Starts non-null so that the null expected later proves that the new thread found its slot
    // empty.
    void* seenBefore = &mine;
    void* seenAfter = nullptr;
    std::thread t([&] {
        seenBefore = slot.Get();
        slot.Set(&theirs);
        seenAfter = slot.Get();
    });
    t.join();
    EXPECT_EQ(seenBefore, nullptr);
    EXPECT_EQ(seenAfter, &theirs);
    EXPECT_EQ(slot.Get(), &mine);
}
