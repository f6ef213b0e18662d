/*
 * Checks the per-thread message queue: posting, filtered peeking and taking, quitting, waiting on
 * events together with messages, and dispatch to a registered procedure. Tests that need a queue
 * of their own run on a new thread, because a queue belongs to its thread and ends with it.
 * Collector serves the test that posts from outside: it signals once its queue exists, gathers
 * messages until quit, and is read only after its thread has ended.
 */
#include "platform/message_queue.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using platform::Message;
using platform::MessageFilter;

namespace {

// A thread with a queue that collects messages until it takes a quit message.
struct Collector {
    // Written by the collecting thread without a lock, so a test may read it only after that
    // thread has ended.
    std::vector<Message> taken;
    int exitCode = 0;
    platform::Event ready{true, false};
    // The queue must exist before ready is set, or an early post would fail. GetMessage returns
    // false for the quit message but still fills in m, which is why the exit code can be read from
    // it after the loop.
    static std::uint32_t Body(void* argument) {
        auto* self = static_cast<Collector*>(argument);
        platform::CreateMessageQueue();
        self->ready.Set();
        Message m;
        while (platform::GetMessage(&m)) self->taken.push_back(m);
        self->exitCode = static_cast<int>(m.wParam);
        return 0;
    }
};

}  // namespace

TEST(MessageQueue, PostToAThreadWithoutAQueueFails) {
    platform::ThreadId id = 0;
    // This thread ends without ever creating a queue, which leaves an id that was real but has
    // nowhere to deliver.
    std::thread t([&] { id = platform::CurrentThreadId(); });
    t.join();
    EXPECT_FALSE(platform::PostThreadMessage(id, 0, platform::kMessageUser, 0, 0));
}

TEST(MessageQueue, MessagesArriveInOrderWithTheirFieldsAndQuitEndsTheLoop) {
    Collector c;
    std::unique_ptr<platform::Thread> thread(platform::Thread::Start(&Collector::Body, &c, 0));
    c.ready.Wait(platform::kInfinite);
    // Close to the largest value of the type, so a wParam cut to 32 bits anywhere on the way would
    // show.
    const std::uintptr_t big = ~std::uintptr_t{0} - 5;
    EXPECT_TRUE(platform::PostThreadMessage(thread->Id(), 0, 0x401, big, -9));
    EXPECT_TRUE(platform::PostThreadMessage(thread->Id(), 77, 0x402, 2, 3));
    EXPECT_TRUE(platform::PostThreadMessage(thread->Id(), 0, platform::kMessageQuit, 5, 0));
    thread->Ended()->Wait(platform::kInfinite);
    // Two and not three: the quit message ends the loop and is not collected.
    ASSERT_EQ(c.taken.size(), 2u);
    EXPECT_EQ(c.taken[0].code, 0x401u);
    EXPECT_EQ(c.taken[0].wParam, big);
    EXPECT_EQ(c.taken[0].lParam, -9);
    EXPECT_EQ(c.taken[1].target, 77u);
    EXPECT_EQ(c.exitCode, 5);
    // The queue went with the thread.
    EXPECT_FALSE(platform::PostThreadMessage(thread->Id(), 0, 0x401, 0, 0));
}

TEST(MessageQueue, FiltersSelectByTargetAndCodeRange) {
    std::thread t([] {
        platform::CreateMessageQueue();
        const auto self = platform::CurrentThreadId();
        platform::PostThreadMessage(self, 1, 0x401, 0, 0);
        platform::PostThreadMessage(self, 2, 0x402, 0, 0);
        platform::PostThreadMessage(self, 1, 0x500, 0, 0);
        Message m;
        struct Case {
            MessageFilter filter;
            bool found;
            std::uint32_t code;
        };
        // These peeks leave the messages in place, so every case sees the same three. A target of
        // 0 passes all targets, and a range of 0 to 0 passes all codes.
        const Case cases[] = {
            {{2, 0, 0}, true, 0x402},          // by target
            {{0, 0x450, 0x600}, true, 0x500},  // by range
            {{3, 0, 0}, false, 0},             // nothing for that target
            {{1, 0x402, 0x4FF}, false, 0},     // target matches, range does not
            {{}, true, 0x401},                 // anything: the oldest
        };
        for (const Case& c : cases) {
            EXPECT_EQ(platform::PeekMessage(&m, c.filter, false), c.found);
            if (c.found) {
                EXPECT_EQ(m.code, c.code);
            }
        }
        // From here on messages are removed: one by target, then the remaining two, after which
        // the queue is empty.
        EXPECT_TRUE(platform::PeekMessage(&m, {2, 0, 0}, true));
        EXPECT_FALSE(platform::PeekMessage(&m, {2, 0, 0}, false));
        EXPECT_TRUE(platform::PeekMessage(&m, {}, true));
        EXPECT_TRUE(platform::PeekMessage(&m, {}, true));
        EXPECT_FALSE(platform::PeekMessage(&m, {}, true));
    });
    t.join();
}

TEST(MessageQueue, QuitRequestComesAfterPostedMessagesAndPassesEveryFilter) {
    std::thread t([] {
        platform::CreateMessageQueue();
        // Requested before the post below, yet the posted message is taken first: the quit is held
        // back until no posted message is left.
        platform::PostQuitMessage(3);
        platform::PostThreadMessage(platform::CurrentThreadId(), 0, 0x401, 0, 0);
        Message m;
        ASSERT_TRUE(platform::GetMessage(&m));
        EXPECT_EQ(m.code, 0x401u);
        // Peeking without removal keeps the quit pending, so the GetMessage below still receives
        // it, with exit code 3. Taking it there uses it up, and the last peek finds nothing.
        ASSERT_TRUE(platform::PeekMessage(&m, {9, 0x800, 0x900}, false));
        EXPECT_EQ(m.code, platform::kMessageQuit);
        EXPECT_FALSE(platform::GetMessage(&m, {9, 0x800, 0x900}));
        EXPECT_EQ(m.wParam, 3u);
        EXPECT_FALSE(platform::PeekMessage(&m, {}, true));
    });
    t.join();
}

TEST(MessageQueue, WaitReportsEventsMessagesAndTimeout) {
    std::thread t([] {
        // The first is manual-reset and the second auto-reset, so a wait that ends on b also
        // clears it.
        platform::Event a(true, false), b(false, false);
        platform::Event* events[] = {&a, &b};
        const auto self = platform::CurrentThreadId();
        EXPECT_EQ(platform::WaitForEventsOrMessage(events, 2, 10), platform::kWaitTimeout);
        // A message for another target does not end a filtered wait.
        platform::PostThreadMessage(self, 5, 0x401, 0, 0);
        EXPECT_EQ(platform::WaitForEventsOrMessage(events, 2, 10, {6, 0, 0}), platform::kWaitTimeout);
        // An event is reported by its index, and a message by the number of events, here 2.
        EXPECT_EQ(platform::WaitForEventsOrMessage(events, 2, 10, {5, 0, 0}), 2);
        b.Set();
        EXPECT_EQ(platform::WaitForEventsOrMessage(events, 2, 10), 1);  // before the message
        EXPECT_FALSE(b.IsSet());
        // A message posted by another thread while waiting wakes the wait.
        std::thread poster([self] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            platform::PostThreadMessage(self, 6, 0x401, 0, 0);
        });
        // The message for target 5 is still queued. Without the filter for 6 the wait would end at
        // once and not test the wake-up.
        EXPECT_EQ(platform::WaitForEventsOrMessage(events, 2, platform::kInfinite, {6, 0, 0}), 2);
        poster.join();
    });
    t.join();
}

TEST(MessageQueue, DispatchCallsTheTargetProcedure) {
    struct Seen {
        int calls = 0;
        std::uint32_t code = 0;
    } seen;
    auto procedure = [](const Message& m, void* user) -> std::intptr_t {
        auto* s = static_cast<Seen*>(user);
        ++s->calls;
        s->code = m.code;
        return 42;
    };
    const std::uintptr_t target = platform::RegisterMessageTarget(procedure, &seen);
    EXPECT_NE(target, 0u);
    // The procedure's return value is handed back, and the user pointer given at registration
    // reaches it as seen.
    EXPECT_EQ(platform::DispatchMessage(Message{target, 0x401, 0, 0, 0}), 42);
    EXPECT_EQ(platform::DispatchMessage(Message{0, 0x402, 0, 0, 0}), 0);  // thread message
    platform::UnregisterMessageTarget(target);
    // Once unregistered, a target no longer gets its messages: dispatch gives 0 and the call count
    // stays at 1.
    EXPECT_EQ(platform::DispatchMessage(Message{target, 0x403, 0, 0, 0}), 0);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.code, 0x401u);
}
