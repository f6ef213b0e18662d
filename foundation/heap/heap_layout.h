// Memory layout of the engine heap: the chunk header, the block headers and the free-list links.
// Shared by the heap's sources and by the tests that walk a heap's structure.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstring>

#include "foundation/heap/heap.h"

struct HeapState;

// The thresholds of the allocator are tied to these in-memory sizes; they stay fixed on every
// build, whatever the width of a pointer.
constexpr std::uint32_t kHeapChunkHeaderSize = 80;  // the first block header starts here
constexpr std::uint32_t kHeapBlockHeaderSize = 8;
constexpr std::uint32_t kHeapChunkOverhead = kHeapChunkHeaderSize + kHeapBlockHeaderSize;
constexpr std::uint32_t kHeapPageSize = 4096;
constexpr std::uint32_t kHeapDefaultChunkSize = 0x10000;
// The largest chunk whose single block a 28-bit size field in 4-byte units can still describe.
constexpr std::uint32_t kHeapMaxChunkSize = 0x40000000;

constexpr std::uint64_t RoundUp(std::uint64_t value, std::uint64_t unit) {
    return (value + unit - 1) / unit * unit;
}

// Bits of a block header's first word; bits 0-27 are the payload size in 4-byte units. Payloads
// are multiples of 8 bytes, so the size never uses bit 0: it marks a block that a thread keeps in
// its cache, handed out by the chunk but owned by nobody.
constexpr std::uint32_t kBlockFree = 0x80000000u;
constexpr std::uint32_t kBlockLast = 0x40000000u;
constexpr std::uint32_t kBlockFirst = 0x20000000u;
constexpr std::uint32_t kBlockValid = 0x10000000u;
constexpr std::uint32_t kBlockSizeMask = 0x0FFFFFFEu;
constexpr std::uint32_t kBlockCached = 0x00000001u;

struct HeapBlockHeader {
    // Read atomically wherever it is read: a thread marks its own block as cached without the
    // heap's lock while a holder of the lock may look at that block as a neighbour of another.
    std::uint32_t word;
    // Distance back to the physically preceding block header; for the first block, to the chunk.
    std::uint32_t back;

    std::uint32_t Word() const {
        return std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t&>(word))
            .load(std::memory_order_relaxed);
    }
    // Only the thread that owns a live or cached block calls this, with or without the lock.
    void SetCached(bool cached) {
        const std::uint32_t marked = cached ? Word() | kBlockCached : Word() & ~kBlockCached;
        std::atomic_ref<std::uint32_t>(word).store(marked, std::memory_order_relaxed);
    }
    bool Is(std::uint32_t flag) const { return (Word() & flag) != 0; }
    std::uint32_t PayloadSize() const { return (Word() & kBlockSizeMask) << 2; }
    void SetPayloadSize(std::uint32_t bytes) { word = (word & ~kBlockSizeMask) | (bytes >> 2); }
    void Clear() { word = back = 0; }
    // The test that free, reallocate and get-length apply to a header: a valid block, neither the
    // chunk's first block nor free nor in a thread's cache.
    bool IsLiveBlock() const {
        return (Word() & (kBlockValid | kBlockFirst | kBlockFree | kBlockCached)) == kBlockValid;
    }

    unsigned char* Payload() { return reinterpret_cast<unsigned char*>(this) + kHeapBlockHeaderSize; }
    HeapBlockHeader* Following() { return reinterpret_cast<HeapBlockHeader*>(Payload() + PayloadSize()); }
    HeapBlockHeader* Preceding() {
        return reinterpret_cast<HeapBlockHeader*>(reinterpret_cast<unsigned char*>(this) - back);
    }

    // A free block keeps its free-list links at the start of its payload, as offsets from the
    // chunk start (0 for none).
    std::uint32_t PreviousFree() { return Link(0); }
    std::uint32_t NextFree() { return Link(4); }
    void SetPreviousFree(std::uint32_t offset) { std::memcpy(Payload(), &offset, 4); }
    void SetNextFree(std::uint32_t offset) { std::memcpy(Payload() + 4, &offset, 4); }

private:
    std::uint32_t Link(int at) {
        std::uint32_t offset;
        std::memcpy(&offset, Payload() + at, 4);
        return offset;
    }
};

inline HeapBlockHeader* HeaderOfPayload(const void* payload) {
    return reinterpret_cast<HeapBlockHeader*>(
        const_cast<unsigned char*>(static_cast<const unsigned char*>(payload)) - kHeapBlockHeaderSize);
}

// The chunk header. A heap handle is its head chunk; the fields marked "head" mean something there
// only.
struct TZKHeapChunk {
    TZKHeapChunk* next;
    TZKHeapChunk* previous;
    HeapBlockHeader* freeList;  // the chunk's first block, or null in a chunk of one large block
    std::uint32_t freeBytes;    // sum of the free payloads
    std::uint32_t largestFreeHint;
    TZKHeapChunk* lastChunk;         // head: the last chunk, null while the head is alone
    std::uint32_t defaultChunkSize;  // head: size of the chunks added as the heap grows
    std::uint32_t flags;
    std::uint32_t chunkSize;  // bytes, header included
    std::int32_t referenceCount;
    TZKHeapChunk* parentHeap;  // where the chunk's memory came from, null for the system
    void* parentBlock;         // the unaligned parent block, released through the parent
    HeapState* state;          // the heap's lock and chunk index, named by every chunk

    unsigned char* Base() { return reinterpret_cast<unsigned char*>(this); }
    HeapBlockHeader* FirstBlock() {
        return reinterpret_cast<HeapBlockHeader*>(Base() + kHeapChunkHeaderSize);
    }
    HeapBlockHeader* BlockAt(std::uint32_t offset) {
        return offset == 0 ? nullptr : reinterpret_cast<HeapBlockHeader*>(Base() + offset);
    }
    std::uint32_t OffsetOf(const HeapBlockHeader* block) {
        return static_cast<std::uint32_t>(reinterpret_cast<const unsigned char*>(block) - Base());
    }
    bool Contains(const void* address) {
        const auto at = reinterpret_cast<std::uintptr_t>(address);
        const auto base = reinterpret_cast<std::uintptr_t>(this);
        return at >= base && at - base < chunkSize;
    }
};
static_assert(sizeof(TZKHeapChunk) <= kHeapChunkHeaderSize,
              "the chunk header must leave byte 80 to the first block");

// The stack heap's chunk header; its data area starts at kStackHeapHeaderSize.
constexpr std::uint32_t kStackHeapHeaderSize = 32;

struct TZKStackHeapChunk {
    TZKStackHeapChunk* next;
    TZKStackHeapChunk* current;  // first chunk: where allocation goes on
    std::uint32_t growSize;
    std::uint32_t dataOffset;  // start of the data area, from the chunk start
    std::uint32_t capacity;    // chunk size less the header
    std::uint32_t used;

    unsigned char* Data() { return reinterpret_cast<unsigned char*>(this) + dataOffset; }
};
static_assert(sizeof(TZKStackHeapChunk) <= kStackHeapHeaderSize, "the stack heap header is 32 bytes");
