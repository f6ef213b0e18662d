// The engine heap (a chunked first-fit allocator with a lock per heap) and the stack heap
// (16-byte aligned last-in-first-out work areas). Exported by name so that plug-in modules share
// the program's heaps. Payloads are 8-byte aligned; a request too large for a block's size field
// (about 1 GiB) gets null. Freeing or reallocating an address that is no live block of the heap
// (freed already, interior, foreign) is reported on the debug-output channel and changes nothing.
#pragma once
#include <cstdint>

struct TZKHeapChunk;
struct TZKStackHeapChunk;
using TZKHeap = TZKHeapChunk*;            // the heap's first chunk
using TZKStackHeap = TZKStackHeapChunk*;  // the stack heap's first chunk

// Heap flags; each operation uses the heap's flags OR the global flags OR the call's flags.
constexpr std::uint32_t kHeapZeroFill = 1;  // zero every allocation and every byte gained
constexpr std::uint32_t kHeapNoLock = 2;    // no critical section: one thread only
constexpr std::uint32_t kHeapSilent = 4;    // no dialog when memory cannot be obtained

// Called with the number of retries so far when memory cannot be obtained: 0 or 6 tries again,
// any other value gives up.
using TZKNoMemoryHook = std::int32_t (*)(std::int32_t retries);

#define TZK_EXPORT extern "C" __attribute__((visibility("default")))

TZK_EXPORT TZKHeap tzkHeapCreate(std::uint32_t initialSize, std::uint32_t defaultChunkSize,
                                 std::uint32_t flags, TZKHeap parent);
TZK_EXPORT void tzkHeapDestroy(TZKHeap heap);
TZK_EXPORT void* tzkHeapAllocate(TZKHeap heap, std::uint32_t size, std::uint32_t flags);
TZK_EXPORT void tzkHeapFree(TZKHeap heap, void* address, std::uint32_t flags);
TZK_EXPORT void* tzkHeapReallocate(TZKHeap heap, void* address, std::uint32_t size, std::uint32_t flags);
// The payload size of a live block, -1 for anything else; the heap argument is not used.
TZK_EXPORT std::int32_t tzkHeapGetLength(TZKHeap heap, const void* address);
TZK_EXPORT void tzkHeapLock(TZKHeap heap);
TZK_EXPORT void tzkHeapUnlock(TZKHeap heap);
TZK_EXPORT std::uint32_t tzkHeapGetGlobalFlag();
TZK_EXPORT void tzkHeapSetGlobalFlag(std::uint32_t flags);
TZK_EXPORT void tzkHeapHookNoMemory(TZKNoMemoryHook hook);
// Lists up to maximumCount live blocks on the debug-output channel.
TZK_EXPORT void tzkHeapDump(TZKHeap heap, std::int32_t maximumCount);
// The global heap, created with default sizes and no flags on first use.
TZK_EXPORT TZKHeap tzkGetGlobalHeap();
// Dumps up to 100 live blocks, destroys the global heap and forgets it.
TZK_EXPORT void tzkFreeGlobalHeap();
// 0 when the chunk chain is consistent; 1 (reported on the debug-output channel) when damaged.
TZK_EXPORT std::int32_t tzkVerifyHeapChain(TZKHeap heap);

TZK_EXPORT TZKStackHeap tzkStackHeapCreate(std::uint32_t initialSize, std::uint32_t growSize);
TZK_EXPORT void tzkStackHeapDestroy(TZKStackHeap heap);
TZK_EXPORT void* tzkStackHeapAllocate(TZKStackHeap heap, std::uint32_t size);
// Rolls the current chunk back to an address inside its used part; anything else is ignored.
TZK_EXPORT void tzkStackHeapLeave(TZKStackHeap heap, void* address);
// Releases every chunk but the first and empties the first.
TZK_EXPORT void tzkStackHeapFree(TZKStackHeap heap);

// Replaces the global heap pointer and returns the previous one.
TZKHeap SetGlobalHeap(TZKHeap heap);
