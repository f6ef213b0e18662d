// Per-thread caches of small blocks in front of a thread-cached heap (the global heap, which the
// allocation operators of every class share). A block of up to 512 bytes is taken from, and given
// back to, the calling thread's cache without the heap's lock; a cache fills and empties in
// batches under the lock, gives its blocks back to the heap when its thread ends, and forgets them
// when the heap is destroyed (they go with the heap's memory). A cached block is marked in its
// header, so that it counts as no live block: freeing it again is reported, the dump leaves it out
// and get-length refuses it. Internal to the heap's sources.
#pragma once
#include <cstdint>

#include "foundation/heap/heap_state.h"

constexpr std::uint32_t kThreadCachedMaxSize = 512;

// Makes a heap (without a parent) thread-cached; false when it stays as it is.
bool EnableThreadCaches(TZKHeap heap);
// Called while a thread-cached heap is destroyed, before its memory goes: no cache gives blocks
// back to it any more.
void RetireThreadCachedHeap(HeapState* state);

// Serves an allocation of up to 512 bytes from the calling thread's cache, refilled under the
// heap's lock when empty (null when memory cannot be had); a heap without caches allocates under
// its lock.
void* AllocateFromThreadCache(TZKHeap heap, std::uint32_t size, std::uint32_t flags);
// Keeps a live block of a thread-cached heap in the calling thread's cache; an address that the
// checks needing no lock cannot vouch for, or a block of a heap without caches, is freed under the
// heap's lock.
void FreeThroughThreadCache(TZKHeap heap, void* address, std::uint32_t flags);

// For holders of the heap's lock: returns a block that the calling thread keeps in its cache to its
// chunk, where it becomes free (so that a neighbour can grow into it); false when the calling
// thread does not hold it.
bool ReclaimCachedBlock(TZKHeap heap, HeapBlockHeader* block);
// For holders of the heap's lock: returns every block of the calling thread's cache to the heap
// before an allocation gives up; false when there was nothing to return.
bool ReturnThreadCache(TZKHeap heap);
