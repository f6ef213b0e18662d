/*
 * Gives a thread its own message queue and ways to wait on it, and runs the procedures registered
 * for numeric targets. A post adds a message under the queue's lock and sets its event; a send
 * also hands over a reply, then waits on the sender's own queue until the receiver has dispatched
 * the message. The owner handles sent messages first, then takes posted ones, a pending quit,
 * paint requests and due timers. Procedures are called with none of the locks here held.
 */
#include "platform/message_queue.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
// <chrono> itself holds a text that the Shift-JIS execution character set cannot take: its clocks
// come through <thread>.
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"
#include "platform/posix/message_queue_internal.h"

namespace platform {

namespace {

struct Queue;

// The answer to a sent message: set once, by the thread that handled it (or by its queue's end),
// which then wakes the sender through the sender's own queue.
struct Reply {
    // Stored with release after the result is written and loaded with acquire, so a sender that
    // sees true also reads the finished result.
    std::atomic<bool> done{false};
    std::intptr_t result = 0;
    // Held by shared pointer so that a late answer still has a queue to signal when the sender has
    // timed out and its thread has ended.
    std::shared_ptr<Queue> sender;
};

struct SentMessage {
    Message message;
    std::shared_ptr<Reply> reply;
};

struct Timer {
    std::uintptr_t target;
    std::uintptr_t id;
    std::uint32_t period;
    std::uint32_t due;
};

// Only the owning thread takes messages; any thread posts. Every post sets the automatic
// "arrived" event, so the owner never sleeps past a message that came in after its last look.
struct Queue {
    std::mutex lock;
    // Set under the lock when the owner ends. A thread that found the queue before it left the
    // table checks this, so nothing is added once the sent list has been emptied.
    bool closed = false;
    std::deque<Message> posted;
    std::deque<SentMessage> sent;
    std::vector<std::uintptr_t> paint;  // targets with a paint request, oldest first
    std::vector<Timer> timers;          // in the order they were set
    bool quitPending = false;
    int quitCode = 0;
    Event arrived{false, false};
};

std::mutex g_queuesLock;
std::unordered_map<ThreadId, std::shared_ptr<Queue>>& Queues() {
    static auto* queues = new std::unordered_map<ThreadId, std::shared_ptr<Queue>>;
    return *queues;
}

// The returned pointer shares ownership, so the queue stays valid after the table lock is dropped,
// even if its thread ends meanwhile; null when the thread has none.
std::shared_ptr<Queue> FindQueue(ThreadId thread) {
    std::lock_guard<std::mutex> lock(g_queuesLock);
    auto it = Queues().find(thread);
    return it == Queues().end() ? nullptr : it->second;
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

bool CodeMatches(std::uint32_t code, const MessageFilter& f) {
    if (f.first == 0 && f.last == 0) return true;
    return code >= f.first && code <= f.last;
}

// Quit passes any filter, so a loop that asks for one target or range still learns that it must
// end.
bool Matches(const Message& m, const MessageFilter& f) {
    if (m.code == kMessageQuit) return true;
    if (f.target != 0 && m.target != f.target) return false;
    return CodeMatches(m.code, f);
}

// The difference is taken modulo 2^32 and read as signed, so it holds when the tick count wraps:
// due 5 at now 0xFFFFFFFE gives -7, not yet due. Both must lie within 2^31 ms of each other.
bool IsDue(const Timer& t, std::uint32_t now) {
    return static_cast<std::int32_t>(now - t.due) >= 0;
}

// The first matching message under the queue's lock, in the order posted, quit, paint, timer.
bool Take(Queue& q, Message* out, const MessageFilter& filter, bool remove) {
    std::lock_guard<std::mutex> lock(q.lock);
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (!Matches(*it, filter)) continue;
        if (out != nullptr) *out = *it;
        if (remove) q.posted.erase(it);
        return true;
    }
    const std::uint32_t now = GetTickCount();
    if (q.quitPending) {
        if (out != nullptr) *out = Message{0, kMessageQuit, static_cast<std::uintptr_t>(q.quitCode), 0, now};
        if (remove) q.quitPending = false;
        return true;
    }
    if (CodeMatches(kMessagePaint, filter)) {
        for (auto it = q.paint.begin(); it != q.paint.end(); ++it) {
            if (filter.target != 0 && *it != filter.target) continue;
            if (out != nullptr) *out = Message{*it, kMessagePaint, 0, 0, now};
            if (remove) q.paint.erase(it);
            return true;
        }
    }
    if (CodeMatches(kMessageTimer, filter)) {
        for (Timer& t : q.timers) {
            if ((filter.target != 0 && t.target != filter.target) || !IsDue(t, now)) continue;
            if (out != nullptr) *out = Message{t.target, kMessageTimer, t.id, 0, now};
            // Counted from the moment of taking, so missed periods merge into one message: period
            // 100, due at 1000 and taken at 1350, is next due at 1450.
            if (remove) t.due = now + t.period;
            return true;
        }
    }
    return false;
}

// The result comes first, then the flag, then the wake; a sender woken earlier would find no
// answer and sleep again.
void Answer(Reply& reply, std::intptr_t result) {
    reply.result = result;
    reply.done.store(true, std::memory_order_release);
    reply.sender->arrived.Set();
}

// Handles every message sent to the calling thread, on it; true when there was one.
bool HandleSentMessages(Queue& q) {
    bool handled = false;
    for (;;) {
        SentMessage s;
        {
            // The message leaves the list and the lock is dropped before dispatch, since the
            // procedure may post to this queue or handle sent messages itself, and the mutex
            // cannot be locked twice.
            std::lock_guard<std::mutex> lock(q.lock);
            if (q.sent.empty()) return handled;
            s = std::move(q.sent.front());
            q.sent.pop_front();
        }
        Answer(*s.reply, DispatchMessage(s.message));
        handled = true;
    }
}

bool HasSentMessages(Queue& q) {
    std::lock_guard<std::mutex> lock(q.lock);
    return !q.sent.empty();
}

// How long the owner may sleep before a timer comes due. The virtual clock moves only when a test
// advances it, which wakes the waiters.
std::uint32_t TimeToNextTimer(Queue& q) {
    if (IsVirtualClock()) return kInfinite;
    std::lock_guard<std::mutex> lock(q.lock);
    std::uint32_t rest = kInfinite;
    const std::uint32_t now = GetTickCount();
    for (const Timer& t : q.timers) {
        const std::int32_t left = static_cast<std::int32_t>(t.due - now);
        rest = std::min(rest, left <= 0 ? 0u : static_cast<std::uint32_t>(left));
    }
    return rest;
}

// Milliseconds left until a deadline on the steady clock, kInfinite for none.
struct Deadline {
    explicit Deadline(std::uint32_t timeoutMs)
        : infinite(timeoutMs == kInfinite), end(Clock::now() + std::chrono::milliseconds(timeoutMs)) {}
    bool Passed() const { return !infinite && Clock::now() >= end; }
    std::uint32_t Rest() const {
        if (infinite) return kInfinite;
        // Rounded up, since 0.4 ms cut down to 0 would make the waiting loops spin until the
        // deadline passes.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        return left <= 0 ? 0u : static_cast<std::uint32_t>(left);
    }
    using Clock = std::chrono::steady_clock;
    bool infinite;
    Clock::time_point end;
};

struct Target {
    MessageProcedure procedure;
    void* user;
    ThreadId thread;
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

// The order matters: out of the table first, so no thread finds the queue any more; then closed
// under its lock, which stops those already holding a pointer; then each unanswered sender is
// released, outside the lock, with result 0.
void DestroyMessageQueue() {
    if (!t_owner.queue) return;
    {
        std::lock_guard<std::mutex> lock(g_queuesLock);
        Queues().erase(CurrentThreadId());
    }
    std::deque<SentMessage> unanswered;
    {
        std::lock_guard<std::mutex> lock(t_owner.queue->lock);
        t_owner.queue->closed = true;
        unanswered.swap(t_owner.queue->sent);
    }
    for (SentMessage& s : unanswered) Answer(*s.reply, 0);
    t_owner.queue.reset();
}

void WakeTimerWaiters() {
    std::lock_guard<std::mutex> lock(g_queuesLock);
    for (auto& entry : Queues()) entry.second->arrived.Set();
}

// False when the thread has no queue or has closed it; a true return means queued, not handled.
bool PostThreadMessage(ThreadId thread, std::uintptr_t target, std::uint32_t code, std::uintptr_t wParam,
                       std::intptr_t lParam) {
    std::shared_ptr<Queue> queue = FindQueue(thread);
    if (!queue) return false;
    {
        std::lock_guard<std::mutex> lock(queue->lock);
        if (queue->closed) return false;
        queue->posted.push_back(Message{target, code, wParam, lParam, GetTickCount()});
    }
    queue->arrived.Set();
    return true;
}

// On the own thread the procedure is called directly and the timeout plays no part. Otherwise the
// sender keeps handling messages sent to it while it waits, so two threads sending to each other
// do not deadlock. False after a timeout does not withdraw the message: the receiver may still
// handle it.
bool SendThreadMessage(ThreadId thread, std::uintptr_t target, std::uint32_t code, std::uintptr_t wParam,
                       std::intptr_t lParam, std::uint32_t timeoutMs, std::intptr_t* result) {
    const Message message{target, code, wParam, lParam, GetTickCount()};
    if (thread == CurrentThreadId()) {
        const std::intptr_t r = DispatchMessage(message);
        if (result != nullptr) *result = r;
        return true;
    }
    std::shared_ptr<Queue> queue = FindQueue(thread);
    if (!queue) return false;
    CreateMessageQueue();
    auto reply = std::make_shared<Reply>();
    reply->sender = t_owner.queue;
    {
        std::lock_guard<std::mutex> lock(queue->lock);
        if (queue->closed) return false;
        queue->sent.push_back(SentMessage{message, reply});
    }
    queue->arrived.Set();
    // The answer, and messages sent to this thread meanwhile, arrive through its own queue. A
    // posted message that wakes it here is still seen by the loops, which look before they wait.
    Queue& own = *t_owner.queue;
    // Fixed once, since other messages may wake the thread several times and each wait gets only
    // the rest.
    const Deadline deadline(timeoutMs);
    while (!reply->done.load(std::memory_order_acquire)) {
        const int woken = own.arrived.Wait(deadline.Rest());
        HandleSentMessages(own);
        if (woken == kWaitTimeout || deadline.Passed()) break;
    }
    if (!reply->done.load(std::memory_order_acquire)) return false;
    if (result != nullptr) *result = reply->result;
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

// Waits until something matches and returns false for quit. The message must not be null, as its
// code is read afterwards.
bool GetMessage(Message* message, const MessageFilter& filter) {
    Queue& q = OwnQueue();
    for (;;) {
        HandleSentMessages(q);
        if (Take(q, message, filter, true)) break;
        q.arrived.Wait(TimeToNextTimer(q));
    }
    return message->code != kMessageQuit;
}

bool PeekMessage(Message* message, const MessageFilter& filter, bool remove) {
    Queue& q = OwnQueue();
    HandleSentMessages(q);
    return Take(q, message, filter, remove);
}

// Returns the index of a set event, or count when a message is ready, which is left in the queue
// for the caller to take.
int WaitForEventsOrMessage(Event* const* events, int count, std::uint32_t timeoutMs,
                           const MessageFilter& filter) {
    constexpr int kMaxEvents = 63;
    if (count < 0 || count > kMaxEvents) return kWaitTimeout;
    Queue& q = OwnQueue();
    Event* all[kMaxEvents + 1];
    for (int i = 0; i < count; ++i) all[i] = events[i];
    all[count] = &q.arrived;
    const Deadline deadline(timeoutMs);
    for (;;) {
        // A set event is reported before a waiting message, as the lower index.
        for (int i = 0; i < count; ++i) {
            if (events[i]->Wait(0) == 0) return i;
        }
        // Sent messages count whatever the filter says; they are only reported here and run when
        // the caller next gets or peeks.
        if (HasSentMessages(q) || Take(q, nullptr, filter, false)) return count;
        // Checked after the look, so a timeout of 0 still polls once.
        if (deadline.Passed()) return kWaitTimeout;
        const std::uint32_t rest = std::min(deadline.Rest(), TimeToNextTimer(q));
        const int index = WaitForAnyEvent(all, count + 1, rest);
        // An index equal to count is the own event: what came may not pass the filter, so the loop
        // looks again.
        if (index < count) return index;
    }
}

// Requests merge: a target already waiting keeps its place and yields one paint message, and the
// call still returns true.
bool RequestPaint(ThreadId thread, std::uintptr_t target) {
    std::shared_ptr<Queue> queue = FindQueue(thread);
    if (!queue) return false;
    {
        std::lock_guard<std::mutex> lock(queue->lock);
        if (queue->closed) return false;
        if (std::find(queue->paint.begin(), queue->paint.end(), target) != queue->paint.end()) return true;
        queue->paint.push_back(target);
    }
    queue->arrived.Set();
    return true;
}

void CancelPaint(ThreadId thread, std::uintptr_t target) {
    std::shared_ptr<Queue> queue = FindQueue(thread);
    if (!queue) return;
    std::lock_guard<std::mutex> lock(queue->lock);
    queue->paint.erase(std::remove(queue->paint.begin(), queue->paint.end(), target), queue->paint.end());
}

// Setting the same target and id again restarts that timer in its old place in the calling
// thread's list.
void SetTimer(std::uintptr_t target, std::uintptr_t id, std::uint32_t periodMs) {
    Queue& q = OwnQueue();
    const std::uint32_t period = std::max(periodMs, kMinimumTimerPeriod);
    {
        std::lock_guard<std::mutex> lock(q.lock);
        const Timer timer{target, id, period, GetTickCount() + period};
        auto it = std::find_if(q.timers.begin(), q.timers.end(),
                               [&](const Timer& t) { return t.target == target && t.id == id; });
        if (it != q.timers.end()) {
            *it = timer;
        } else {
            q.timers.push_back(timer);
        }
    }
    q.arrived.Set();
}

// Timer messages are made only when taken, so the removed timer leaves none behind in the queue;
// one set by another thread is not found.
bool KillTimer(std::uintptr_t target, std::uintptr_t id) {
    Queue& q = OwnQueue();
    std::lock_guard<std::mutex> lock(q.lock);
    auto it = std::find_if(q.timers.begin(), q.timers.end(),
                           [&](const Timer& t) { return t.target == target && t.id == id; });
    if (it == q.timers.end()) return false;
    q.timers.erase(it);
    return true;
}

// Names are equal but for ASCII case, so "Foo" and "FOO" share one code. 0 for null, an empty name
// or a used-up range.
std::uint32_t RegisterMessage(const char* name) {
    if (name == nullptr || *name == '\0') return 0;
    std::string key(name);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    static std::mutex lock;
    static auto* codes = new std::unordered_map<std::string, std::uint32_t>;
    std::lock_guard<std::mutex> guard(lock);
    auto it = codes->find(key);
    if (it != codes->end()) return it->second;
    const std::uint32_t code = kFirstRegisteredMessage + static_cast<std::uint32_t>(codes->size());
    if (code > kLastRegisteredMessage) return 0;
    (*codes)[key] = code;
    return code;
}

std::uintptr_t RegisterMessageTarget(MessageProcedure procedure, void* user) {
    std::lock_guard<std::mutex> lock(g_targetsLock);
    const std::uintptr_t handle = g_nextTarget++;
    Targets()[handle] = Target{procedure, user, CurrentThreadId()};
    return handle;
}

void UnregisterMessageTarget(std::uintptr_t target) {
    std::lock_guard<std::mutex> lock(g_targetsLock);
    Targets().erase(target);
}

// Procedure and user change under one lock, so a dispatch never pairs the new procedure with the
// old user.
bool ReplaceMessageProcedure(std::uintptr_t target, MessageProcedure procedure, void* user,
                             MessageProcedure* oldProcedure, void** oldUser) {
    std::lock_guard<std::mutex> lock(g_targetsLock);
    auto it = Targets().find(target);
    if (it == Targets().end()) return false;
    if (oldProcedure != nullptr) *oldProcedure = it->second.procedure;
    if (oldUser != nullptr) *oldUser = it->second.user;
    it->second.procedure = procedure;
    it->second.user = user;
    return true;
}

ThreadId GetTargetThread(std::uintptr_t target) {
    std::lock_guard<std::mutex> lock(g_targetsLock);
    auto it = Targets().find(target);
    return it == Targets().end() ? 0 : it->second.thread;
}

// Copies the target under the lock and calls it without, so the procedure may itself register,
// replace or unregister targets. An unknown target gives 0. Unregistering does not wait for a call
// already under way.
std::intptr_t DispatchMessage(const Message& message) {
    Target target{nullptr, nullptr, 0};
    {
        std::lock_guard<std::mutex> lock(g_targetsLock);
        auto it = Targets().find(message.target);
        if (it != Targets().end()) target = it->second;
    }
    return target.procedure != nullptr ? target.procedure(message, target.user) : 0;
}

}  // namespace platform
