/*
 * Installs a reservation hook that refuses while a shared atomic counter is nonzero, and removes
 * the hook when the scope ends.
 */
#include "tests/foundation/heap/system_memory.h"

#include <atomic>

#include "platform/memory.h"

namespace {
std::atomic<int> g_failuresLeft{0};

bool Refuse(std::size_t) {
    int left = g_failuresLeft.load();
    while (left != 0) {
        // A negative count is never decremented, so it refuses forever. A failed exchange reloads
        // `left`.
        if (left < 0 || g_failuresLeft.compare_exchange_weak(left, left - 1)) return true;
    }
    return false;
}
}  // namespace

SystemOutOfMemory::SystemOutOfMemory(int failures) {
    g_failuresLeft = failures;
    platform::SetReserveFailureHook(&Refuse);
}

SystemOutOfMemory::~SystemOutOfMemory() {
    platform::SetReserveFailureHook(nullptr);
}
