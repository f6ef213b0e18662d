// What a heap keeps outside its chunks, whose 80-byte header has no room for more: its lock, an
// index of its chunks by address, so that the chunk of a block is found in logarithmic time
// whatever the length of the chain, and whether threads keep caches of its blocks. Internal to the
// heap's sources.
#pragma once
#include <cstdint>
#include <set>

#include "foundation/heap/heap_layout.h"
#include "platform/sync.h"

struct HeapState {
    platform::CriticalSection lock;  // entered unless the effective flags ask for no locking
    std::set<TZKHeapChunk*, std::less<>> chunks;
    // Set once, before any thread can use the heap's caches: the heap's chunks are then also in
    // the page map, and `serial` (never reused) tells the threads' caches which heap they serve.
    bool threadCached = false;
    std::uint64_t serial = 0;
    TZKHeap head = nullptr;
    std::int32_t flushers = 0;  // threads giving cached blocks back to the heap just now
    // What the last search that found no room learnt, so that the next ones need not walk every
    // chunk again: no chunk from `barren` to the end of the ordinary chunks has a largest-free hint
    // above `barrenHint`. The chain changes that could break this clear `barren`; a chunk put after
    // the head leaves it true.
    TZKHeapChunk* barren = nullptr;
    std::uint32_t barrenHint = 0;

    // Makes the chunk's memory known to the heap; false when memory for the entry cannot be had.
    bool AddChunk(TZKHeapChunk* chunk);
    void RemoveChunk(TZKHeapChunk* chunk);
    // The chunk whose memory holds the address, or null.
    TZKHeapChunk* FindChunk(const void* address) const;

    // Registered on a list that static memory reaches: chunk memory comes straight from the
    // system, and leak checkers do not look into it for pointers.
    HeapState* previous = nullptr;
    HeapState* next = nullptr;
};

// Null when memory for it cannot be had.
HeapState* CreateHeapState();
void DestroyHeapState(HeapState* state);
