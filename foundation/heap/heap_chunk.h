// The engine heap's chunks: obtaining their memory (with the out-of-memory hook and dialog),
// keeping the chain of a heap in order, and returning them. Internal to the heap's sources.
#pragma once
#include <atomic>
#include <cstdint>

#include "foundation/heap/heap_layout.h"

namespace platform {
class CriticalSection;
}

// A flag of the heap's own calls, never kept in a chunk: when memory cannot be had, fail at once
// without asking the hook or the user.
constexpr std::uint32_t kHeapNoRetry = 0x80000000u;

// The heap's own flags OR the global flags OR the call's flags, without the heap's own ones.
std::uint32_t HeapEffectiveFlags(TZKHeap heap, std::uint32_t flags);
TZKNoMemoryHook HeapNoMemoryHook();
// The global heap, null until its first use, and the global flags; read by the heap's own fast
// paths.
extern std::atomic<TZKHeap> g_globalHeap;
extern std::atomic<std::uint32_t> g_globalFlags;
// Clears the global heap pointer when it names this heap (which is being released).
void ForgetGlobalHeap(TZKHeap heap);

// A chunk of `size` bytes (a multiple of 4096, at most kHeapMaxChunkSize) holding one free block,
// from the parent heap or else from the system, entered in the heap state's index; null when
// memory cannot be had and neither the hook nor the user asks for another try.
TZKHeapChunk* CreateHeapChunk(std::uint32_t size, std::uint32_t defaultChunkSize, std::uint32_t flags,
                              TZKHeap parent, HeapState* state);
// Gives a chunk's memory back to where it came from (dropping its reference to a parent).
void ReturnHeapChunkMemory(TZKHeapChunk* chunk);

void AppendHeapChunk(TZKHeap head, TZKHeapChunk* chunk);
void InsertHeapChunkAfterHead(TZKHeap head, TZKHeapChunk* chunk);
void UnlinkHeapChunk(TZKHeap head, TZKHeapChunk* chunk);
// Unlinks a chunk, drops it from the index and returns its memory.
void ReleaseHeapChunk(TZKHeap head, TZKHeapChunk* chunk);
// Exchanges a chunk with its predecessor (which is not the head).
void MoveHeapChunkForward(TZKHeap head, TZKHeapChunk* chunk);

// Holds a heap's lock for a scope, unless the effective flags ask for no locking.
class HeapLockHold {
public:
    HeapLockHold(TZKHeap heap, std::uint32_t effectiveFlags);
    ~HeapLockHold();
    HeapLockHold(const HeapLockHold&) = delete;
    HeapLockHold& operator=(const HeapLockHold&) = delete;

private:
    platform::CriticalSection* lock_;
};
