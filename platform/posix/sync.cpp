#include "platform/sync.h"

#include <condition_variable>
#include <linux/futex.h>
#include <mutex>
#include <pthread.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

// Rounds of spinning before a thread that wants a held lock goes to sleep.
constexpr int kSpinRounds = 200;

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

void FutexWait(std::atomic<std::uint32_t>* word, std::uint32_t value) {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(word), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr,
            0);
}

void FutexWakeOne(std::atomic<std::uint32_t>* word) {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace

// The state word: free, held, or held with sleepers (whose holder must wake one on leaving). A
// thread that wakes marks the lock as having sleepers again, since it cannot know whether others
// still sleep.
void CriticalSection::EnterContended() {
    for (int round = 0; round < kSpinRounds; ++round) {
        std::uint32_t expected = kFree;
        if (state_.load(std::memory_order_relaxed) == kFree &&
            state_.compare_exchange_weak(expected, kHeld, std::memory_order_acquire,
                                         std::memory_order_relaxed)) {
            return;
        }
        CpuRelax();
    }
    while (state_.exchange(kHeldWithWaiters, std::memory_order_acquire) != kFree)
        FutexWait(&state_, kHeldWithWaiters);
}

void CriticalSection::WakeWaiter() {
    FutexWakeOne(&state_);
}

// All events share one lock; a waiter registers a node on every event it waits for, all nodes
// pointing at its one condition, so that a wait for any of several events needs no polling.
namespace {
std::mutex g_eventLock;
using Clock = std::chrono::steady_clock;
}  // namespace

struct Event::Waiter {
    std::condition_variable* wake;
    Waiter* next;
};

Event::Event(bool manualReset, bool initiallySet) : manualReset_(manualReset), set_(initiallySet) {}

Event::~Event() = default;

void Event::Set() {
    std::lock_guard<std::mutex> lock(g_eventLock);
    set_ = true;
    for (Waiter* w = waiters_; w != nullptr; w = w->next) w->wake->notify_one();
}

void Event::Reset() {
    std::lock_guard<std::mutex> lock(g_eventLock);
    set_ = false;
}

bool Event::IsSet() const {
    std::lock_guard<std::mutex> lock(g_eventLock);
    return set_;
}

int Event::Wait(std::uint32_t timeoutMs) {
    Event* self = this;
    return WaitForAnyEvent(&self, 1, timeoutMs) == 0 ? 0 : kWaitTimeout;
}

int WaitForAnyEvent(Event* const* events, int count, std::uint32_t timeoutMs) {
    constexpr int kMaxEvents = 64;
    if (count <= 0 || count > kMaxEvents) return kWaitTimeout;
    // Takes the first set event, clearing an automatic one.
    auto take = [&]() {
        for (int i = 0; i < count; ++i) {
            if (events[i]->set_) {
                if (!events[i]->manualReset_) events[i]->set_ = false;
                return i;
            }
        }
        return -1;
    };
    std::unique_lock<std::mutex> lock(g_eventLock);
    int index = take();
    if (index >= 0 || timeoutMs == 0) return index >= 0 ? index : kWaitTimeout;

    std::condition_variable wake;
    Event::Waiter nodes[kMaxEvents];
    for (int i = 0; i < count; ++i) {
        nodes[i] = {&wake, events[i]->waiters_};
        events[i]->waiters_ = &nodes[i];
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while ((index = take()) < 0) {
        if (timeoutMs == kInfinite) {
            wake.wait(lock);
        } else if (wake.wait_until(lock, deadline) == std::cv_status::timeout) {
            index = take();
            break;
        }
    }
    for (int i = 0; i < count; ++i) {
        Event::Waiter** link = &events[i]->waiters_;
        while (*link != &nodes[i]) link = &(*link)->next;
        *link = nodes[i].next;
    }
    return index >= 0 ? index : kWaitTimeout;
}

// Built on a plain mutex and a condition so that waits with a time-out use the same clock as
// every other wait here.
struct TimedMutex::Impl {
    std::mutex lock;
    std::condition_variable released;
    std::thread::id owner;
    std::uint32_t depth = 0;
};

TimedMutex::TimedMutex() : impl_(std::make_unique<Impl>()) {}
TimedMutex::~TimedMutex() = default;

bool TimedMutex::Lock(std::uint32_t timeoutMs) {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(impl_->lock);
    if (impl_->depth > 0 && impl_->owner == self) {
        ++impl_->depth;
        return true;
    }
    auto free = [&] { return impl_->depth == 0; };
    if (timeoutMs == kInfinite) {
        impl_->released.wait(lock, free);
    } else if (!impl_->released.wait_for(lock, std::chrono::milliseconds(timeoutMs), free)) {
        return false;
    }
    impl_->owner = self;
    impl_->depth = 1;
    return true;
}

void TimedMutex::Unlock() {
    std::lock_guard<std::mutex> lock(impl_->lock);
    if (impl_->depth == 0 || impl_->owner != std::this_thread::get_id()) return;
    if (--impl_->depth == 0) {
        impl_->owner = std::thread::id();
        impl_->released.notify_one();
    }
}

ThreadSlot::ThreadSlot() {
    pthread_key_t key;
    pthread_key_create(&key, nullptr);
    key_ = static_cast<unsigned>(key);
}

ThreadSlot::~ThreadSlot() {
    pthread_key_delete(static_cast<pthread_key_t>(key_));
}

void* ThreadSlot::Get() const {
    return pthread_getspecific(static_cast<pthread_key_t>(key_));
}

void ThreadSlot::Set(void* value) {
    pthread_setspecific(static_cast<pthread_key_t>(key_), value);
}

}  // namespace platform
