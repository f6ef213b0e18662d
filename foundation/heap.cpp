// Interim heap over the C allocator: the real chunked heap replaces this file.
#include "foundation/heap.h"

#include <cstdlib>
#include <cstring>

namespace {
// Serves blocks from the C allocator with a size header directly before each payload. Allocation
// fills the header; free, reallocate and length step back one header to reach it, so they need an
// address that allocation returned. Heap handles are never dereferenced, and the only shared state
// is the global flags and handle.
struct Header {
    std::uint64_t size;
    std::uint64_t pad;
};
std::uint32_t g_flags = 0;
// A non-null marker with no memory behind it.
TZKHeap g_global = reinterpret_cast<TZKHeap>(1);
}  // namespace

TZKHeap tzkHeapCreate(std::uint32_t, std::uint32_t, std::uint32_t, TZKHeap) { return reinterpret_cast<TZKHeap>(1); }
void tzkHeapDestroy(TZKHeap) {}
void* tzkHeapAllocate(TZKHeap, std::uint32_t size, std::uint32_t flags) {
    // 13 becomes 16; 0 stays 0 and is raised to 8 next.
    size = (size + 7) & ~7u;
    if (size == 0) size = 8;
    auto* h = static_cast<Header*>(std::calloc(1, sizeof(Header) + size));
    if (h == nullptr) return nullptr;
    h->size = size;
    return h + 1;
}
void tzkHeapFree(TZKHeap, void* address, std::uint32_t) {
    if (address != nullptr) std::free(static_cast<Header*>(address) - 1);
}
void* tzkHeapReallocate(TZKHeap heap, void* address, std::uint32_t size, std::uint32_t flags) {
    if (address == nullptr) return tzkHeapAllocate(heap, size, flags);
    void* p = tzkHeapAllocate(heap, size, flags);
    // On failure the old block stays intact and still belongs to the caller.
    if (p == nullptr) return nullptr;
    const std::uint64_t old = (static_cast<Header*>(address) - 1)->size;
    // Copies the smaller size: growing 16 to 40 copies 16, shrinking to 5 copies 5.
    std::memcpy(p, address, old < size ? old : size);
    tzkHeapFree(heap, address, flags);
    return p;
}
// Gives the rounded size, so a 13-byte request reads 16.
std::int32_t tzkHeapGetLength(TZKHeap, const void* address) {
    return address == nullptr ? -1 : static_cast<std::int32_t>((static_cast<const Header*>(address) - 1)->size);
}
void tzkHeapLock(TZKHeap) {}
void tzkHeapUnlock(TZKHeap) {}
std::uint32_t tzkHeapGetGlobalFlag() { return g_flags; }
void tzkHeapSetGlobalFlag(std::uint32_t flags) { g_flags = flags; }
void tzkHeapHookNoMemory(TZKNoMemoryHook) {}
void tzkHeapDump(TZKHeap, std::int32_t) {}
TZKHeap tzkGetGlobalHeap() { return g_global; }
void tzkFreeGlobalHeap() {}
std::int32_t tzkVerifyHeapChain(TZKHeap) { return 0; }
TZKHeap SetGlobalHeap(TZKHeap heap) {
    TZKHeap old = g_global;
    g_global = heap;
    return old;
}
