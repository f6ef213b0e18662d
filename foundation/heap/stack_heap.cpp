// The stack heap: 16-byte aligned work areas handed out and rolled back in last-in-first-out order
// from a chain of chunks reserved from the system.
#include <algorithm>

#include "foundation/core/error.h"
#include "foundation/heap/heap_layout.h"
#include "platform/memory.h"

namespace {

constexpr std::uint32_t kStackHeapDefaultSize = 0x10000;
constexpr std::uint32_t kStackHeapAlignment = 16;
// The capacity field is 32 bits wide.
constexpr std::uint64_t kStackHeapMaxChunkSize = 0xFFFFF000u;

// The header lies at the start of the reserved block, so capacity counts only the bytes behind it.
// current points to the chunk itself, which lets the first chunk serve as the heap handle.
TZKStackHeapChunk* CreateStackChunk(std::uint64_t size, std::uint32_t growSize) {
    if (size > kStackHeapMaxChunkSize) return nullptr;
    auto* chunk = static_cast<TZKStackHeapChunk*>(platform::ReserveMemory(size));
    if (chunk == nullptr) return nullptr;
    chunk->next = nullptr;
    chunk->current = chunk;
    chunk->growSize = growSize;
    chunk->dataOffset = kStackHeapHeaderSize;
    chunk->capacity = static_cast<std::uint32_t>(size - kStackHeapHeaderSize);
    chunk->used = 0;
    return chunk;
}

void ReleaseStackChunk(TZKStackHeapChunk* chunk) {
    // The reserved size is worked out again from capacity, so capacity must keep the value it got
    // at creation.
    platform::ReleaseMemory(chunk, std::size_t{chunk->capacity} + kStackHeapHeaderSize);
}

}  // namespace

TZKStackHeap tzkStackHeapCreate(std::uint32_t initialSize, std::uint32_t growSize) {
    const std::uint64_t size = initialSize == 0 ? kStackHeapDefaultSize : RoundUp(initialSize, kHeapPageSize);
    return CreateStackChunk(size, growSize != 0 ? growSize : kStackHeapDefaultSize);
}

void tzkStackHeapDestroy(TZKStackHeap heap) {
    if (heap == nullptr) return;
    // Later chunks go first, because the first one holds the link to them.
    tzkStackHeapFree(heap);
    ReleaseStackChunk(heap);
}

void* tzkStackHeapAllocate(TZKStackHeap heap, std::uint32_t size) {
    if (heap == nullptr) return nullptr;
    // A request of 20 bytes takes 32. A size of 0 takes nothing, so the next allocation can return
    // the same address.
    const std::uint64_t request = RoundUp(size, kStackHeapAlignment);
    TZKStackHeapChunk* current = heap->current;
    // The sum is formed in 64 bits and cannot wrap. When the request does not fit, the rest of
    // this chunk stays unused.
    if (current->used + request > current->capacity) {
        const std::uint64_t bytes =
            std::max<std::uint64_t>(current->growSize, request + kStackHeapHeaderSize);
        TZKStackHeapChunk* added = CreateStackChunk(RoundUp(bytes, kHeapPageSize), current->growSize);
        if (added == nullptr) return nullptr;
        current->next = added;
        heap->current = current = added;
        TraceMessage("Extended stack heap.\n");
    }
    void* address = current->Data() + current->used;
    current->used += static_cast<std::uint32_t>(request);
    return address;
}

void tzkStackHeapLeave(TZKStackHeap heap, void* address) {
    if (heap == nullptr) return;
    TZKStackHeapChunk* current = heap->current;
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    const auto data = reinterpret_cast<std::uintptr_t>(current->Data());
    // Rolls back only to an aligned address within the used part of the current chunk; others
    // change nothing. With 80 bytes used, leaving offset 32 sets used to 32, which also gives up
    // everything allocated after it.
    if (at >= data && at - data <= current->used && (at - data) % kStackHeapAlignment == 0) {
        current->used = static_cast<std::uint32_t>(at - data);
    }
}

void tzkStackHeapFree(TZKStackHeap heap) {
    if (heap == nullptr) return;
    for (TZKStackHeapChunk* chunk = heap->next; chunk != nullptr;) {
        // The link lies in the memory about to be released.
        TZKStackHeapChunk* next = chunk->next;
        ReleaseStackChunk(chunk);
        chunk = next;
    }
    heap->next = nullptr;
    heap->current = heap;
    heap->used = 0;
}
