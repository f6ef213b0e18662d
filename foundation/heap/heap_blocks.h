// The heap's work on blocks for callers that hold the heap's lock (or need none), shared by the
// exported functions and the threads' caches. Internal to the heap's sources.
#pragma once
#include <cstdint>

#include "foundation/heap/heap_layout.h"

// Requests round up to a multiple of 8 bytes, 0 counting as 8.
inline std::uint64_t HeapRequestSize(std::uint32_t size) {
    return size == 0 ? 8 : RoundUp(size, 8);
}

// The whole allocation: a fit in the chain, else a new chunk; null when memory cannot be had.
void* AllocateLocked(TZKHeap head, std::uint32_t size, std::uint32_t flags);
// The same under the heap's lock (unless the effective flags ask for none), for a caller that holds
// nothing.
void* AllocateWithLock(TZKHeap head, std::uint32_t size, std::uint32_t flags);
// Frees a block under the heap's lock after checking it thoroughly; an address that is no live
// block of the heap is reported and changes nothing.
void FreeWithLock(TZKHeap head, void* address, std::uint32_t flags);
// Cuts a live block into live blocks of n bytes each, the last one keeping what is left over;
// returns the last one.
HeapBlockHeader* CutBlock(HeapBlockHeader* block, std::uint32_t n);
// Returns a live block to its chunk, merging it with free neighbours and keeping the chain in order.
void ReleaseBlock(TZKHeap head, TZKHeapChunk* chunk, HeapBlockHeader* block);
