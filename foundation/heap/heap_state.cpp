/*
 * Finds a heap's chunks by address and keeps every heap state on one process-wide list. Chunks of
 * a thread-cached heap are also entered in the page map, which lookups try before the ordered set.
 * The mutex here guards the list links, not the chunk set.
 */
#include "foundation/heap/heap_state.h"

#include <mutex>
#include <new>

#include "foundation/heap/heap_page_map.h"

namespace {

std::mutex g_stateListGuard;
HeapState* g_states = nullptr;

}  // namespace

bool HeapState::AddChunk(TZKHeapChunk* chunk) {
    try {
        chunks.insert(chunk);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (threadCached) MapHeapChunkPages(chunk, this);
    return true;
}

void HeapState::RemoveChunk(TZKHeapChunk* chunk) {
    // Reads the chunk's size, so the chunk's memory must still be there.
    if (threadCached) UnmapHeapChunkPages(chunk);
    chunks.erase(chunk);
}

TZKHeapChunk* HeapState::FindChunk(const void* address) const {
    if (threadCached) {
        const MappedChunk mapped = MappedHeapChunk(address);
        // A miss is not final: a chunk whose pages could not be mapped is still in the set.
        if (mapped.owner == this) return mapped.chunk;
    }
    // The last chunk that starts at or before the address is the only one that can hold it.
    auto after = chunks.upper_bound(address);
    // With 64 KB chunks at 0x10000 and 0x30000, address 0x25000 picks the first, which ends at
    // 0x20000, so the result is null.
    if (after == chunks.begin()) return nullptr;
    TZKHeapChunk* chunk = *std::prev(after);
    return chunk->Contains(address) ? chunk : nullptr;
}

HeapState* CreateHeapState() {
    auto* state = new (std::nothrow) HeapState;
    if (state == nullptr) return nullptr;
    std::lock_guard<std::mutex> hold(g_stateListGuard);
    state->next = g_states;
    if (g_states != nullptr) g_states->previous = state;
    g_states = state;
    return state;
}

void DestroyHeapState(HeapState* state) {
    if (state == nullptr) return;
    {
        std::lock_guard<std::mutex> hold(g_stateListGuard);
        if (state->previous != nullptr) {
            state->previous->next = state->next;
        } else {
            g_states = state->next;
        }
        if (state->next != nullptr) state->next->previous = state->previous;
    }
    delete state;
}
