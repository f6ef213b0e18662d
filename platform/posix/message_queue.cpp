#include "platform/message_queue.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/clock.h"
#include "platform/posix/message_queue_internal.h"

namespace platform {

namespace {

// Only the owning thread takes messages; any thread posts. Every post sets the automatic
// "arrived" event, so the owner never sleeps past a message that came in after its last look.
struct Queue {
    std::mutex lock;
    std::deque<Message> posted;
    bool quitPending = false;
    int quitCode = 0;
    Event arrived{false, false};
};

std::mutex g_queuesLock;
std::unordered_map<ThreadId, std::shared_ptr<Queue>>& Queues() {
    static auto* queues = new std::unordered_map<ThreadId, std::shared_ptr<Queue>>;
    return *queues;
}

// Takes the calling thread's queue out of the table when a thread that did not start through
// Thread ends.
struct QueueOwner {
    std::shared_ptr<Queue> queue;
    ~QueueOwner() {
        if (queue) DestroyMessageQueue();
    }
};
thread_local QueueOwner t_owner;

Queue& OwnQueue() {
    CreateMessageQueue();
    return *t_owner.queue;
}

bool Matches(const Message& m, const MessageFilter& f) {
    if (m.code == kMessageQuit) return true;
    if (f.target != 0 && m.target != f.target) return false;
    if (f.first == 0 && f.last == 0) return true;
    return m.code >= f.first && m.code <= f.last;
}

// The first matching message under the queue's lock; the quit request comes after posted ones.
bool Take(Queue& q, Message* out, const MessageFilter& filter, bool remove) {
    std::lock_guard<std::mutex> lock(q.lock);
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (!Matches(*it, filter)) continue;
        if (out != nullptr) *out = *it;
        if (remove) q.posted.erase(it);
        return true;
    }
    if (!q.quitPending) return false;
    if (out != nullptr) {
        *out = Message{0, kMessageQuit, static_cast<std::uintptr_t>(q.quitCode), 0, GetTickCount()};
    }
    if (remove) q.quitPending = false;
    return true;
}

struct Target {
    MessageProcedure procedure;
    void* user;
};
std::mutex g_targetsLock;
std::uintptr_t g_nextTarget = 0x10000;
std::unordered_map<std::uintptr_t, Target>& Targets() {
    static auto* targets = new std::unordered_map<std::uintptr_t, Target>;
    return *targets;
}

}  // namespace

void CreateMessageQueue() {
    if (t_owner.queue) return;
    t_owner.queue = std::make_shared<Queue>();
    std::lock_guard<std::mutex> lock(g_queuesLock);
    Queues()[CurrentThreadId()] = t_owner.queue;
}

void DestroyMessageQueue() {
    if (!t_owner.queue) return;
    {
        std::lock_guard<std::mutex> lock(g_queuesLock);
        Queues().erase(CurrentThreadId());
    }
    t_owner.queue.reset();
}

bool PostThreadMessage(ThreadId thread, std::uintptr_t target, std::uint32_t code, std::uintptr_t wParam,
                       std::intptr_t lParam) {
    std::shared_ptr<Queue> queue;
    {
        std::lock_guard<std::mutex> lock(g_queuesLock);
        auto it = Queues().find(thread);
        if (it == Queues().end()) return false;
        queue = it->second;
    }
    {
        std::lock_guard<std::mutex> lock(queue->lock);
        queue->posted.push_back(Message{target, code, wParam, lParam, GetTickCount()});
    }
    queue->arrived.Set();
    return true;
}

void PostQuitMessage(int exitCode) {
    Queue& q = OwnQueue();
    {
        std::lock_guard<std::mutex> lock(q.lock);
        q.quitPending = true;
        q.quitCode = exitCode;
    }
    q.arrived.Set();
}

bool GetMessage(Message* message, const MessageFilter& filter) {
    Queue& q = OwnQueue();
    while (!Take(q, message, filter, true)) q.arrived.Wait(kInfinite);
    return message->code != kMessageQuit;
}

bool PeekMessage(Message* message, const MessageFilter& filter, bool remove) {
    return Take(OwnQueue(), message, filter, remove);
}

int WaitForEventsOrMessage(Event* const* events, int count, std::uint32_t timeoutMs,
                           const MessageFilter& filter) {
    constexpr int kMaxEvents = 63;
    if (count < 0 || count > kMaxEvents) return kWaitTimeout;
    Queue& q = OwnQueue();
    Event* all[kMaxEvents + 1];
    for (int i = 0; i < count; ++i) all[i] = events[i];
    all[count] = &q.arrived;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // A set event is reported before a waiting message, as the lower index.
        for (int i = 0; i < count; ++i) {
            if (events[i]->Wait(0) == 0) return i;
        }
        if (Take(q, nullptr, filter, false)) return count;
        std::uint32_t rest = kInfinite;
        if (timeoutMs != kInfinite) {
            const auto now = Clock::now();
            if (now >= deadline) return kWaitTimeout;
            rest = static_cast<std::uint32_t>(
                std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count());
        }
        const int index = WaitForAnyEvent(all, count + 1, rest);
        if (index == kWaitTimeout) return Take(q, nullptr, filter, false) ? count : kWaitTimeout;
        if (index < count) return index;
    }
}

std::uintptr_t RegisterMessageTarget(MessageProcedure procedure, void* user) {
    std::lock_guard<std::mutex> lock(g_targetsLock);
    const std::uintptr_t handle = g_nextTarget++;
    Targets()[handle] = Target{procedure, user};
    return handle;
}

void UnregisterMessageTarget(std::uintptr_t target) {
    std::lock_guard<std::mutex> lock(g_targetsLock);
    Targets().erase(target);
}

std::intptr_t DispatchMessage(const Message& message) {
    Target target{nullptr, nullptr};
    {
        std::lock_guard<std::mutex> lock(g_targetsLock);
        auto it = Targets().find(message.target);
        if (it != Targets().end()) target = it->second;
    }
    return target.procedure != nullptr ? target.procedure(message, target.user) : 0;
}

}  // namespace platform
