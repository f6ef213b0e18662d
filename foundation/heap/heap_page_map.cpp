#include "foundation/heap/heap_page_map.h"

#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstdlib>

namespace {

// Two levels over the 47-bit user address space: 2^17 leaves of 2^18 pages (1 GB) each. Leaves
// are made on first use and kept: the memory behind them is committed only where entries are set.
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
std::atomic<Leaf*> g_root[kRootEntries];

std::uintptr_t PageOf(const void* address) {
    return reinterpret_cast<std::uintptr_t>(address) >> kPageBits;
}

Leaf* LeafOf(std::uintptr_t page, bool make) {
    const std::uintptr_t at = page >> kLeafBits;
    if (at >= kRootEntries) return nullptr;
    Leaf* leaf = g_root[at].load(std::memory_order_acquire);
    if (leaf != nullptr || !make) return leaf;
    // Zeroed memory is a leaf of empty entries; the C allocator takes so large a block straight
    // from the system, whose pages are committed only where entries are set. The map is the
    // heap's own bookkeeping, not memory that the heap hands out or counts.
    auto* made = static_cast<Leaf*>(std::calloc(1, sizeof(Leaf)));
    if (made == nullptr) return nullptr;
    if (!g_root[at].compare_exchange_strong(leaf, made, std::memory_order_acq_rel)) {
        std::free(made);
        return leaf;
    }
    return made;
}

// Sets the entries of the chunk's pages to `value` and `owner` (making leaves when it is a chunk);
// false when a leaf could not be made.
bool SetPages(TZKHeapChunk* chunk, TZKHeapChunk* value, HeapState* owner) {
    assert(reinterpret_cast<std::uintptr_t>(chunk) % kHeapPageSize == 0);
    const std::uintptr_t first = PageOf(chunk);
    const std::uintptr_t end = first + chunk->chunkSize / kHeapPageSize;
    for (std::uintptr_t page = first; page < end; ++page) {
        Leaf* leaf = LeafOf(page, value != nullptr);
        if (leaf == nullptr) {
            if (value != nullptr) return false;
            continue;  // nothing of the chunk was entered there
        }
        Entry& entry = (*leaf)[page & (kLeafEntries - 1)];
        if (value != nullptr) entry.owner.store(owner, std::memory_order_relaxed);
        entry.chunk.store(value, std::memory_order_release);
    }
    return true;
}

}  // namespace

void MapHeapChunkPages(TZKHeapChunk* chunk, HeapState* owner) {
    if (!SetPages(chunk, chunk, owner)) UnmapHeapChunkPages(chunk);
}

void UnmapHeapChunkPages(TZKHeapChunk* chunk) {
    SetPages(chunk, nullptr, nullptr);
}

MappedChunk MappedHeapChunk(const void* address) {
    const std::uintptr_t page = PageOf(address);
    Leaf* leaf = LeafOf(page, false);
    if (leaf == nullptr) return {nullptr, nullptr};
    Entry& entry = (*leaf)[page & (kLeafEntries - 1)];
    TZKHeapChunk* chunk = entry.chunk.load(std::memory_order_acquire);
    return {chunk, chunk != nullptr ? entry.owner.load(std::memory_order_relaxed) : nullptr};
}
