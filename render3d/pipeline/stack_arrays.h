// Zero-filled arrays from a stack heap, or null when it is exhausted.
#pragma once
#include <cstdint>
#include <cstring>

#include "foundation/heap/heap.h"

template <typename T>
T* StackArray(TZKStackHeap heap, std::uint32_t count) {
    const std::uint64_t bytes = std::uint64_t{count} * sizeof(T);
    if (bytes > 0x7FFFFFFF) return nullptr;
    void* block = tzkStackHeapAllocate(heap, static_cast<std::uint32_t>(bytes));
    if (block != nullptr) std::memset(block, 0, bytes);
    return static_cast<T*>(block);
}
