#include "foundation/heap/heap_page_map.h"

#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstdlib>

std::atomic<heap_page_map::Leaf*> heap_page_map::root[heap_page_map::kRootEntries];

namespace {

using namespace heap_page_map;

std::uintptr_t PageOf(const void* address) {
    return reinterpret_cast<std::uintptr_t>(address) >> kPageBits;
}

Leaf* LeafOf(std::uintptr_t page, bool make) {
    const std::uintptr_t at = page >> kLeafBits;
    if (at >= kRootEntries) return nullptr;
    Leaf* leaf = root[at].load(std::memory_order_acquire);
    if (leaf != nullptr || !make) return leaf;
    // Zeroed memory is a leaf of empty entries; the C allocator takes so large a block straight
    // from the system, whose pages are committed only where entries are set. The map is the
    // heap's own bookkeeping, not memory that the heap hands out or counts.
    auto* made = static_cast<Leaf*>(std::calloc(1, sizeof(Leaf)));
    if (made == nullptr) return nullptr;
    if (!root[at].compare_exchange_strong(leaf, made, std::memory_order_acq_rel)) {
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
