/*
 * Sends object and plain-record memory through GlobalOperatorNew and GlobalOperatorDelete to the
 * engine heap. Memory from the aligned operator new must go back through the aligned delete,
 * because its address is not the start of the heap block.
 */
#include "foundation/object/object.h"

#include <cstdint>

#include "foundation/heap/heap.h"

void* TZKObject::operator new(std::size_t size) noexcept {
    return GlobalOperatorNew(size);
}

void TZKObject::operator delete(void* address) noexcept {
    GlobalOperatorDelete(address);
}

// Over-aligned classes take a larger block and keep the block's address just before the object.
void* TZKObject::operator new(std::size_t size, std::align_val_t alignment) noexcept {
    const std::size_t align = static_cast<std::size_t>(alignment);
    void* raw = GlobalOperatorNew(size + align + sizeof(void*));
    if (raw == nullptr) return nullptr;
    // Leaves room for the saved pointer before rounding up: raw 0x1008 with alignment 32 and
    // 8-byte pointers gives 0x1020, with raw stored at 0x1018.
    auto p = (reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*) + align - 1) & ~(align - 1);
    reinterpret_cast<void**>(p)[-1] = raw;
    return reinterpret_cast<void*>(p);
}

void TZKObject::operator delete(void* address, std::align_val_t) noexcept {
    if (address != nullptr) GlobalOperatorDelete(reinterpret_cast<void**>(address)[-1]);
}

void* GlobalOperatorNew(std::size_t size) noexcept {
    // The heap takes 32-bit sizes; without this test the cast would cut a larger request short.
    if (size > 0xFFFFFFFFu) return nullptr;
    return tzkHeapAllocate(nullptr, static_cast<std::uint32_t>(size), 0);
}

void GlobalOperatorDelete(void* address) noexcept {
    if (address != nullptr) tzkHeapFree(nullptr, address, 0);
}

void ReleaseObjectMemory(void* address) noexcept {
    GlobalOperatorDelete(address);
}
