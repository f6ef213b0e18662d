// Locks, events and thread-local slots.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

namespace platform {

constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;
constexpr int kWaitTimeout = 0x102;  // result of a wait whose time ran out

// A recursive lock. Taking it while nobody holds it costs one atomic exchange and no call into the
// system; a thread that finds it held spins briefly (most holds are a few hundred instructions)
// and then sleeps until the holder lets go.
class CriticalSection {
public:
    CriticalSection() = default;
    ~CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() {
        const std::uintptr_t self = CurrentThreadTag();
        // Only the holder ever finds its own tag here: every other thread sees 0 or another tag.
        if (owner_.load(std::memory_order_relaxed) == self) {
            ++depth_;
            return;
        }
        std::uint32_t expected = kFree;
        if (!state_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                            std::memory_order_relaxed)) {
            EnterContended();
        }
        owner_.store(self, std::memory_order_relaxed);
        depth_ = 1;
    }
    void Leave() {
        if (--depth_ != 0) return;
        owner_.store(0, std::memory_order_relaxed);
        if (state_.exchange(kFree, std::memory_order_release) == kHeldWithWaiters) WakeWaiter();
    }
    bool TryEnter() {
        const std::uintptr_t self = CurrentThreadTag();
        if (owner_.load(std::memory_order_relaxed) == self) {
            ++depth_;
            return true;
        }
        std::uint32_t expected = kFree;
        if (!state_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire,
                                            std::memory_order_relaxed)) {
            return false;
        }
        owner_.store(self, std::memory_order_relaxed);
        depth_ = 1;
        return true;
    }

    // How many times the calling thread holds the lock (0 when it does not).
    std::uint32_t GetHoldDepth() const {
        return owner_.load(std::memory_order_relaxed) == CurrentThreadTag() ? depth_ : 0;
    }

private:
    static constexpr std::uint32_t kFree = 0;
    static constexpr std::uint32_t kHeld = 1;
    static constexpr std::uint32_t kHeldWithWaiters = 2;

    // A tag that no other living thread shares: the address of a thread-local byte.
    static std::uintptr_t CurrentThreadTag() { return reinterpret_cast<std::uintptr_t>(&threadTag_); }
    void EnterContended();
    void WakeWaiter();

    static inline thread_local char threadTag_ = 0;
    std::atomic<std::uint32_t> state_{kFree};
    std::atomic<std::uintptr_t> owner_{0};
    std::uint32_t depth_ = 0;  // written only by the holder
};

class CriticalSectionGuard {
public:
    explicit CriticalSectionGuard(CriticalSection& cs) : cs_(cs) { cs_.Enter(); }
    ~CriticalSectionGuard() { cs_.Leave(); }
    CriticalSectionGuard(const CriticalSectionGuard&) = delete;
    CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

private:
    CriticalSection& cs_;
};

// An event with manual or automatic reset. A manual-reset event stays set until Reset; an
// automatic one releases one waiter and clears itself.
class Event {
public:
    Event(bool manualReset, bool initiallySet);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    void Set();
    void Reset();
    bool IsSet() const;
    // 0 when the event was set, kWaitTimeout when the time-out (ms, kInfinite for none) ran out.
    int Wait(std::uint32_t timeoutMs);

private:
    friend int WaitForAnyEvent(Event* const* events, int count, std::uint32_t timeoutMs);
    struct Waiter;
    bool manualReset_;
    bool set_;
    Waiter* waiters_ = nullptr;
};

// Waits until one of the events is set: its index (the lowest when several are), or kWaitTimeout.
int WaitForAnyEvent(Event* const* events, int count, std::uint32_t timeoutMs);

// A recursive mutex that can be waited for with a time-out.
class TimedMutex {
public:
    TimedMutex();
    ~TimedMutex();
    TimedMutex(const TimedMutex&) = delete;
    TimedMutex& operator=(const TimedMutex&) = delete;
    // True when the calling thread holds the mutex (once more) within the time-out.
    bool Lock(std::uint32_t timeoutMs);
    void Unlock();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A thread-local pointer slot, null in every thread until that thread sets it.
class ThreadSlot {
public:
    ThreadSlot();
    ~ThreadSlot();
    ThreadSlot(const ThreadSlot&) = delete;
    ThreadSlot& operator=(const ThreadSlot&) = delete;
    void* Get() const;
    void Set(void* value);

private:
    unsigned key_;
};

}  // namespace platform
