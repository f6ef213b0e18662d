// Locks, events and thread-local slots.
#pragma once
#include <cstdint>
#include <memory>

namespace platform {

constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;
constexpr int kWaitTimeout = 0x102;   // result of a wait whose time ran out

// A recursive lock.
class CriticalSection {
public:
    CriticalSection();
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;
    void Enter();
    void Leave();
    bool TryEnter();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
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
