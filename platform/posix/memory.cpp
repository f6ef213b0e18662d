/*
 * Hands out and returns private anonymous read-write memory taken straight from mmap, which
 * zero-fills it; an atomically stored hook, when set, is asked first and can make a reservation
 * fail with null.
 */
#include "platform/memory.h"

#include <atomic>
#include <sys/mman.h>

namespace platform {

namespace {
std::atomic<ReserveFailureHook> g_failureHook{nullptr};
}

void* ReserveMemory(std::size_t bytes) {
    ReserveFailureHook hook = g_failureHook.load();
    if (hook != nullptr && hook(bytes)) return nullptr;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void ReleaseMemory(void* address, std::size_t bytes) {
    if (address != nullptr) munmap(address, bytes);
}

void SetReserveFailureHook(ReserveFailureHook hook) {
    g_failureHook.store(hook);
}

}  // namespace platform
