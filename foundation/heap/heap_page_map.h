// The chunk that holds each 4 KB page of a thread-cached heap, and the heap it belongs to, read
// without any lock (and without touching the chunk's header, which other threads write) by a
// thread that returns a block to its cache. Pages are entered while their chunk is made and cleared
// before its memory goes back; a chunk whose pages could not be entered (no memory for the map)
// is simply not found, and its blocks take the locked path. Internal to the heap's sources.
#pragma once
#include <atomic>
#include <cstdint>

#include "foundation/heap/heap_layout.h"

struct MappedChunk {
    TZKHeapChunk* chunk;  // null for a page of no mapped chunk
    HeapState* owner;
};

// Enters the pages of a chunk that starts on a page boundary.
void MapHeapChunkPages(TZKHeapChunk* chunk, HeapState* owner);
void UnmapHeapChunkPages(TZKHeapChunk* chunk);

// Two levels over the 47-bit user address space: 2^17 leaves of 2^18 pages (1 GB) each. Leaves
// are made on first use and kept: the memory behind them is committed only where entries are set.
namespace heap_page_map {

constexpr unsigned kPageBits = 12;
constexpr unsigned kLeafBits = 18;
constexpr unsigned kRootBits = 17;
constexpr std::uintptr_t kLeafEntries = std::uintptr_t{1} << kLeafBits;
constexpr std::uintptr_t kRootEntries = std::uintptr_t{1} << kRootBits;

// The chunk is set last and cleared first, so that a reader that finds it finds its owner too.
struct Entry {
    std::atomic<TZKHeapChunk*> chunk;
    std::atomic<HeapState*> owner;
};
using Leaf = Entry[kLeafEntries];
extern std::atomic<Leaf*> root[kRootEntries];

}  // namespace heap_page_map

// The mapped chunk whose memory holds the address; on the path of every free, so inline.
inline MappedChunk MappedHeapChunk(const void* address) {
    using namespace heap_page_map;
    const std::uintptr_t page = reinterpret_cast<std::uintptr_t>(address) >> kPageBits;
    if ((page >> kLeafBits) >= kRootEntries) return {nullptr, nullptr};
    Leaf* leaf = root[page >> kLeafBits].load(std::memory_order_acquire);
    if (leaf == nullptr) return {nullptr, nullptr};
    Entry& entry = (*leaf)[page & (kLeafEntries - 1)];
    TZKHeapChunk* chunk = entry.chunk.load(std::memory_order_acquire);
    return {chunk, chunk != nullptr ? entry.owner.load(std::memory_order_relaxed) : nullptr};
}
