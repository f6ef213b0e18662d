/*
 * Supplies a 32-bit millisecond tick that comes either from the system's monotonic clock or from a
 * number set by hand. Each change of mode or of the virtual time stores its value first and then
 * calls WakeTimerWaiters. Sleep waits in real time in both modes.
 */
#include "platform/clock.h"

#include <atomic>
#include <ctime>

#include "platform/posix/message_queue_internal.h"

namespace platform {

namespace {
std::atomic<bool> g_virtual{false};
std::atomic<std::uint32_t> g_virtualNow{0};
}  // namespace

std::uint32_t GetTickCount() {
    if (g_virtual.load(std::memory_order_relaxed)) return g_virtualNow.load();
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const std::uint64_t ms =
        static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    // The cast keeps the low 32 bits, so the tick wraps to 0 after 4294967295 ms, about 49.7 days.
    return static_cast<std::uint32_t>(ms);
}

void Sleep(std::uint32_t milliseconds) {
    timespec ts;
    ts.tv_sec = milliseconds / 1000u;
    ts.tv_nsec = static_cast<long>(milliseconds % 1000u) * 1000000L;
    // An interrupted nanosleep writes the time left into ts, so the next round sleeps only the
    // remainder.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

void UseVirtualClock(std::uint32_t now) {
    g_virtualNow.store(now);
    g_virtual.store(true);
    WakeTimerWaiters();
}

void AdvanceVirtualClock(std::uint32_t milliseconds) {
    g_virtualNow.fetch_add(milliseconds);
    WakeTimerWaiters();
}

void UseRealClock() {
    g_virtual.store(false);
    WakeTimerWaiters();
}

bool IsVirtualClock() {
    return g_virtual.load(std::memory_order_relaxed);
}

}  // namespace platform
