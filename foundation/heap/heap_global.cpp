// Process-wide heap state: the global heap, the global flags and the out-of-memory hook.
#include <atomic>
#include <mutex>

#include "foundation/heap/heap_chunk.h"
#include "foundation/heap/heap_state.h"
#include "foundation/heap/heap_thread_cache.h"

namespace {

constexpr std::int32_t kLeakDumpLimit = 100;

std::mutex g_globalHeapCreation;  // two first users must not both create it
std::atomic<TZKNoMemoryHook> g_noMemoryHook{nullptr};

}  // namespace

std::atomic<TZKHeap> g_globalHeap{nullptr};
std::atomic<std::uint32_t> g_globalFlags{0};

std::uint32_t HeapEffectiveFlags(TZKHeap heap, std::uint32_t flags) {
    return (heap->flags | g_globalFlags.load(std::memory_order_relaxed) | flags) & ~kHeapNoRetry;
}

TZKNoMemoryHook HeapNoMemoryHook() {
    return g_noMemoryHook.load();
}

void ForgetGlobalHeap(TZKHeap heap) {
    TZKHeap expected = heap;
    g_globalHeap.compare_exchange_strong(expected, nullptr);
}

TZKHeap tzkGetGlobalHeap() {
    if (TZKHeap heap = g_globalHeap.load()) return heap;
    std::lock_guard<std::mutex> hold(g_globalHeapCreation);
    TZKHeap heap = g_globalHeap.load();
    if (heap == nullptr) {
        heap = tzkHeapCreate(0, 0, 0, nullptr);
        // Every thread allocates here: small blocks go through the threads' caches. Without them
        // (no memory for their record) the heap works as well, only under its lock.
        if (heap != nullptr) EnableThreadCaches(heap);
        g_globalHeap.store(heap);
    }
    return heap;
}

void tzkFreeGlobalHeap() {
    TZKHeap heap = g_globalHeap.exchange(nullptr);
    if (heap == nullptr) return;
    tzkHeapDump(heap, kLeakDumpLimit);
    tzkHeapDestroy(heap);
}

TZKHeap SetGlobalHeap(TZKHeap heap) {
    return g_globalHeap.exchange(heap);
}

std::uint32_t tzkHeapGetGlobalFlag() {
    return g_globalFlags.load(std::memory_order_relaxed);
}

void tzkHeapSetGlobalFlag(std::uint32_t flags) {
    g_globalFlags.store(flags, std::memory_order_relaxed);
}

void tzkHeapHookNoMemory(TZKNoMemoryHook hook) {
    g_noMemoryHook.store(hook);
}

void tzkHeapLock(TZKHeap heap) {
    if (heap == nullptr) heap = tzkGetGlobalHeap();
    if (heap != nullptr && (heap->flags & kHeapNoLock) == 0) heap->state->lock.Enter();
}

void tzkHeapUnlock(TZKHeap heap) {
    if (heap == nullptr) heap = g_globalHeap.load();
    if (heap != nullptr && (heap->flags & kHeapNoLock) == 0) heap->state->lock.Leave();
}
