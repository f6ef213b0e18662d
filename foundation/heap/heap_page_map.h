// The chunk that holds each 4 KB page of a thread-cached heap, and the heap it belongs to, read
// without any lock (and without touching the chunk's header, which other threads write) by a
// thread that returns a block to its cache. Pages are entered while their chunk is made and cleared
// before its memory goes back; a chunk whose pages could not be entered (no memory for the map)
// is simply not found, and its blocks take the locked path. Internal to the heap's sources.
#pragma once
#include "foundation/heap/heap_layout.h"

struct MappedChunk {
    TZKHeapChunk* chunk;  // null for a page of no mapped chunk
    HeapState* owner;
};

// Enters the pages of a chunk that starts on a page boundary.
void MapHeapChunkPages(TZKHeapChunk* chunk, HeapState* owner);
void UnmapHeapChunkPages(TZKHeapChunk* chunk);
// The mapped chunk whose memory holds the address.
MappedChunk MappedHeapChunk(const void* address);
