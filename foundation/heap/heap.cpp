// Allocation, release and reallocation of blocks in the engine heap: first fit over each chunk's
// free list, whose head is the chunk's permanent first block.
#include "foundation/heap/heap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/heap/heap_blocks.h"
#include "foundation/heap/heap_chunk.h"
#include "foundation/heap/heap_state.h"
#include "foundation/heap/heap_thread_cache.h"
#include "platform/debug_output.h"

namespace {

// A block is split only when this much would be left over; the first block always keeps it, and a
// chunk's walk budget leaves it out.
constexpr std::uint32_t kSplitMargin = 32;
// A large request's own chunk: header, first block with its 32 bytes, and the block's header.
constexpr std::uint32_t kLargeChunkOverhead = 128;
// Room added to a request when a chunk must be made for it.
constexpr std::uint32_t kNewChunkOverhead = 168;
// Requests beyond this would need a chunk that the 28-bit size field cannot describe.
constexpr std::uint64_t kMaxRequest = kHeapMaxChunkSize - kNewChunkOverhead;
// Shrinking the last block of a chunk moves it when it becomes this small (or a sixteenth of the
// heap's chunk size), so that the chunk's end can be given back.
constexpr std::uint32_t kSmallBlock = 256;

constexpr const char* kInvalidBlockText =
    "TZK 解放済みか、このヒープのものではないメモリブロックです : %s (%p)\n";

TZKHeap ResolveHeap(TZKHeap heap) {
    if (heap != nullptr) return heap;
    TZKHeap global = g_globalHeap.load(std::memory_order_acquire);
    return global != nullptr ? global : tzkGetGlobalHeap();
}

void ReportInvalidBlock(const char* function, const void* address) {
    char text[160];
    std::snprintf(text, sizeof text, kInvalidBlockText, function, address);
    platform::DebugOutput(text);
}

void ZeroFrom(HeapBlockHeader* block, std::uint64_t from) {
    if (from < block->PayloadSize()) std::memset(block->Payload() + from, 0, block->PayloadSize() - from);
}

// Free blocks enter the list directly after its head, so recently freed memory is found first.
void LinkAfterListHead(TZKHeapChunk* chunk, HeapBlockHeader* block) {
    HeapBlockHeader* head = chunk->FirstBlock();
    const std::uint32_t offset = chunk->OffsetOf(block);
    const std::uint32_t next = head->NextFree();
    block->SetPreviousFree(chunk->OffsetOf(head));
    block->SetNextFree(next);
    if (next != 0) chunk->BlockAt(next)->SetPreviousFree(offset);
    head->SetNextFree(offset);
    block->word |= kBlockFree;
}

void UnlinkFree(TZKHeapChunk* chunk, HeapBlockHeader* block) {
    const std::uint32_t previous = block->PreviousFree();
    const std::uint32_t next = block->NextFree();
    chunk->BlockAt(previous)->SetNextFree(next);
    if (next != 0) chunk->BlockAt(next)->SetPreviousFree(previous);
}

// The block grows over its physical successor, whose header is wiped so that a stale pointer to it
// is recognised as no block.
void Absorb(HeapBlockHeader* block, HeapBlockHeader* successor) {
    const bool last = successor->Is(kBlockLast);
    HeapBlockHeader* after = last ? nullptr : successor->Following();
    block->SetPayloadSize(block->PayloadSize() + kHeapBlockHeaderSize + successor->PayloadSize());
    if (last) {
        block->word |= kBlockLast;
    } else {
        after->back = kHeapBlockHeaderSize + block->PayloadSize();
    }
    successor->Clear();
}

// Moves a free block's header by `delta` bytes, keeping its place in the free list.
void MoveFreeHeader(TZKHeapChunk* chunk, HeapBlockHeader* block, std::int64_t delta, std::uint32_t payload,
                    std::uint32_t back) {
    const std::uint32_t word = block->word;
    const std::uint32_t previous = block->PreviousFree();
    const std::uint32_t next = block->NextFree();
    block->Clear();
    auto* moved = reinterpret_cast<HeapBlockHeader*>(reinterpret_cast<unsigned char*>(block) + delta);
    moved->word = word;
    moved->SetPayloadSize(payload);
    moved->back = back;
    moved->SetPreviousFree(previous);
    moved->SetNextFree(next);
    const std::uint32_t offset = chunk->OffsetOf(moved);
    chunk->BlockAt(previous)->SetNextFree(offset);
    if (next != 0) chunk->BlockAt(next)->SetPreviousFree(offset);
    if (!moved->Is(kBlockLast)) moved->Following()->back = kHeapBlockHeaderSize + payload;
}

// Walks the chunk's free list within a budget of the free bytes it still holds.
HeapBlockHeader* FindFit(TZKHeapChunk* chunk, std::uint64_t n) {
    HeapBlockHeader* head = chunk->freeList;
    std::int64_t budget = std::int64_t{chunk->freeBytes} - kSplitMargin;
    std::uint32_t largest = 0;
    for (HeapBlockHeader* block = head; block != nullptr; block = chunk->BlockAt(block->NextFree())) {
        const std::uint32_t payload = block->PayloadSize();
        if (payload >= n + (block == head ? kSplitMargin : kHeapBlockHeaderSize)) return block;
        largest = std::max(largest, payload);
        budget -= payload;
        if (budget < static_cast<std::int64_t>(n)) break;
    }
    const std::int64_t estimate = std::max<std::int64_t>(budget, largest);
    chunk->largestFreeHint =
        static_cast<std::uint32_t>(std::min<std::int64_t>(chunk->largestFreeHint, estimate));
    return nullptr;
}

// Splits n bytes off the end of a free block, or takes a block that is too small to split whole.
HeapBlockHeader* TakeBlock(TZKHeapChunk* chunk, HeapBlockHeader* block, std::uint32_t n) {
    const std::uint32_t payload = block->PayloadSize();
    if (!block->Is(kBlockFirst) && payload < n + kSplitMargin) {
        UnlinkFree(chunk, block);
        block->word &= ~kBlockFree;
        chunk->freeBytes -= payload;
        return block;
    }
    const std::uint32_t rest = payload - n - kHeapBlockHeaderSize;
    block->SetPayloadSize(rest);
    HeapBlockHeader* taken = block->Following();
    taken->word = kBlockValid;
    taken->SetPayloadSize(n);
    taken->back = kHeapBlockHeaderSize + rest;
    if (block->Is(kBlockLast)) {
        block->word &= ~kBlockLast;
        taken->word |= kBlockLast;
    } else {
        taken->Following()->back = kHeapBlockHeaderSize + n;
    }
    chunk->freeBytes -= n + kHeapBlockHeaderSize;
    return taken;
}

// The first chunk in chain order with a fit, as far as the chunks with free lists go. The walk
// stops early where the chunks left are known to be too small; a walk that finds nothing remembers
// how large the chunks after the head can be at most.
HeapBlockHeader* SearchChunks(TZKHeap head, std::uint64_t n, TZKHeapChunk*& chunk) {
    HeapState* state = head->state;
    TZKHeapChunk* stop = n > state->barrenHint ? state->barren : nullptr;
    std::uint32_t largest = stop != nullptr ? state->barrenHint : 0;
    for (chunk = head; chunk != stop && chunk != nullptr && chunk->freeList != nullptr; chunk = chunk->next) {
        if (chunk->largestFreeHint >= n) {
            if (HeapBlockHeader* block = FindFit(chunk, n)) return block;
        }
        if (chunk != head) largest = std::max(largest, chunk->largestFreeHint);
    }
    chunk = nullptr;
    state->barren = head->next;
    state->barrenHint = largest;
    return nullptr;
}

// Keeps the chain in order after a block of a chunk other than the head was freed.
void TidyChain(TZKHeap head, TZKHeapChunk* chunk, HeapBlockHeader* merged) {
    if (merged->Is(kBlockFirst) && merged->Is(kBlockLast)) {
        if (chunk->freeList == nullptr) {
            ReleaseHeapChunk(head, chunk);
            return;
        }
        // An empty chunk waits as a spare directly after the head; one spare is enough.
        TZKHeapChunk* spare = head->next;
        if (spare == chunk) return;
        UnlinkHeapChunk(head, chunk);
        InsertHeapChunkAfterHead(head, chunk);
        if (spare->freeList != nullptr && spare->FirstBlock()->Is(kBlockLast)) ReleaseHeapChunk(head, spare);
        return;
    }
    if (chunk->previous != head && chunk->previous->freeBytes < chunk->freeBytes)
        MoveHeapChunkForward(head, chunk);
}

// A header is trusted only when its neighbours agree that it starts a block of this chunk.
bool LiesOnBlockBoundary(TZKHeapChunk* chunk, HeapBlockHeader* block) {
    const std::uint64_t offset = chunk->OffsetOf(block);
    if (offset < kHeapChunkOverhead || !block->IsLiveBlock()) return false;
    const std::uint64_t end = offset + kHeapBlockHeaderSize + block->PayloadSize();
    if (end > chunk->chunkSize) return false;
    if (block->back < kHeapBlockHeaderSize || block->back % 8 != 0 ||
        block->back > offset - kHeapChunkHeaderSize) {
        return false;
    }
    HeapBlockHeader* preceding = block->Preceding();
    if (!preceding->Is(kBlockValid) || preceding->Is(kBlockLast) ||
        offset - block->back + kHeapBlockHeaderSize + preceding->PayloadSize() != offset) {
        return false;
    }
    if (block->Is(kBlockLast)) return end == chunk->chunkSize;
    if (end + kHeapBlockHeaderSize > chunk->chunkSize) return false;
    HeapBlockHeader* following = block->Following();
    return following->Is(kBlockValid) && !following->Is(kBlockFirst) && following->back == end - offset;
}

// The chunk that holds the live block at `address`, or null (reported) for anything else.
TZKHeapChunk* LocateBlock(TZKHeap head, void* address, const char* function, HeapBlockHeader*& block) {
    block = HeaderOfPayload(address);
    if (reinterpret_cast<std::uintptr_t>(address) % 8 == 0) {
        TZKHeapChunk* chunk = head->state->FindChunk(block);
        if (chunk != nullptr && LiesOnBlockBoundary(chunk, block)) return chunk;
    }
    ReportInvalidBlock(function, address);
    return nullptr;
}

// Gives the block a new place: allocate, copy, free the old one.
void* MoveBlock(TZKHeap head, TZKHeapChunk* chunk, HeapBlockHeader* block, std::uint32_t size,
                std::uint32_t copyBytes, std::uint32_t flags) {
    void* moved = AllocateLocked(head, size, flags | kHeapNoLock);
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, block->Payload(), copyBytes);
    ReleaseBlock(head, chunk, block);
    if ((flags & kHeapZeroFill) != 0) ZeroFrom(HeaderOfPayload(moved), std::min(size, copyBytes));
    return moved;
}

void* Shrink(TZKHeap head, TZKHeapChunk* chunk, HeapBlockHeader* block, std::uint32_t size, std::uint32_t d,
             std::uint32_t flags) {
    const std::uint32_t p = block->PayloadSize();
    if (block->Is(kBlockLast)) {
        if (d <= kSmallBlock || d <= head->defaultChunkSize / 16)
            return MoveBlock(head, chunk, block, size, d, flags);
    } else if (HeapBlockHeader* following = block->Following(); following->Is(kBlockFree)) {
        // The cut-off tail joins the free block that follows.
        MoveFreeHeader(chunk, following, -std::int64_t{p - d}, following->PayloadSize() + (p - d),
                       kHeapBlockHeaderSize + d);
        block->SetPayloadSize(d);
        chunk->freeBytes += p - d;
    }
    if ((flags & kHeapZeroFill) != 0) ZeroFrom(block, size);
    return block->Payload();
}

void* Grow(TZKHeap head, TZKHeapChunk* chunk, HeapBlockHeader* block, std::uint32_t size, std::uint64_t d,
           std::uint32_t flags) {
    const std::uint32_t p = block->PayloadSize();
    HeapBlockHeader* following = block->Is(kBlockLast) ? nullptr : block->Following();
    // A successor that this thread keeps in its cache is as good as free.
    if (following != nullptr && following->Is(kBlockCached) && ReclaimCachedBlock(head, following))
        following = block->Following();
    if (following != nullptr && !following->Is(kBlockFree)) following = nullptr;
    const std::uint64_t room =
        p + (following != nullptr ? kHeapBlockHeaderSize + following->PayloadSize() : 0);
    if (room < d) return MoveBlock(head, chunk, block, size, p, flags);
    const auto extra = static_cast<std::uint32_t>(d - p);
    const std::uint32_t spare = following->PayloadSize();
    if (extra < spare / 2) {
        MoveFreeHeader(chunk, following, extra, spare - extra,
                       kHeapBlockHeaderSize + static_cast<std::uint32_t>(d));
        block->SetPayloadSize(static_cast<std::uint32_t>(d));
        chunk->freeBytes -= extra;
    } else {
        UnlinkFree(chunk, following);
        Absorb(block, following);
        chunk->freeBytes -= spare;
    }
    if ((flags & kHeapZeroFill) != 0) ZeroFrom(block, p);
    return block->Payload();
}

// A new chunk after the head with room for n bytes in `block`; or, when this thread's cache gave
// back enough before the hook or the user had to be asked, the chunk where that room now is.
TZKHeapChunk* NewChunkOrRoom(TZKHeap head, std::uint32_t chunkSize, std::uint32_t chunkFlags, std::uint64_t n,
                             HeapBlockHeader*& block) {
    TZKHeapChunk* chunk = nullptr;
    if (head->state->threadCached) {
        chunk = CreateHeapChunk(chunkSize, 0, chunkFlags | kHeapNoRetry, nullptr, head->state);
        if (chunk == nullptr && ReturnThreadCache(head)) {
            TZKHeapChunk* roomy;
            if ((block = SearchChunks(head, n, roomy)) != nullptr) return roomy;
        }
    }
    if (chunk == nullptr) chunk = CreateHeapChunk(chunkSize, 0, chunkFlags, head->parentHeap, head->state);
    if (chunk == nullptr) return nullptr;
    InsertHeapChunkAfterHead(head, chunk);
    block = FindFit(chunk, n);
    return chunk;
}

}  // namespace

void* AllocateLocked(TZKHeap head, std::uint32_t size, std::uint32_t flags) {
    const std::uint64_t n = HeapRequestSize(size);
    if (n > kMaxRequest) return nullptr;
    const std::uint32_t chunkFlags = (flags & (kHeapSilent | kHeapNoRetry)) | kHeapNoLock;
    TZKHeapChunk* chunk = nullptr;
    HeapBlockHeader* block = nullptr;
    if (head->parentHeap == nullptr && n * 2 >= head->defaultChunkSize) {
        // A large request gets a chunk of its own at the end of the chain, outside every search.
        const auto bytes = static_cast<std::uint32_t>(RoundUp(n + kLargeChunkOverhead, kHeapPageSize));
        chunk = CreateHeapChunk(bytes, 0, chunkFlags, nullptr, head->state);
        if (chunk == nullptr) return nullptr;
        chunk->freeList = nullptr;
        AppendHeapChunk(head, chunk);
        block = TakeBlock(chunk, chunk->FirstBlock(), bytes - kLargeChunkOverhead);
    } else {
        block = SearchChunks(head, n, chunk);
        if (block == nullptr) {
            std::uint64_t bytes = n + kNewChunkOverhead;
            if (head->parentHeap == nullptr) bytes = std::max<std::uint64_t>(bytes, head->defaultChunkSize);
            const auto chunkSize = static_cast<std::uint32_t>(RoundUp(bytes, kHeapPageSize));
            chunk = NewChunkOrRoom(head, chunkSize, chunkFlags, n, block);
            if (chunk == nullptr) return nullptr;
        }
        block = TakeBlock(chunk, block, static_cast<std::uint32_t>(n));
    }
    if ((flags & kHeapZeroFill) != 0) std::memset(block->Payload(), 0, n);
    return block->Payload();
}

HeapBlockHeader* CutBlock(HeapBlockHeader* block, std::uint32_t n) {
    const bool last = block->Is(kBlockLast);
    std::uint32_t rest = block->PayloadSize();
    for (;;) {
        const std::uint32_t size = rest >= 2 * n + kHeapBlockHeaderSize ? n : rest;
        block->word = kBlockValid;
        block->SetPayloadSize(size);
        rest -= size;
        if (rest == 0) break;
        rest -= kHeapBlockHeaderSize;
        HeapBlockHeader* next = block->Following();
        next->back = kHeapBlockHeaderSize + size;
        block = next;
    }
    if (last) {
        block->word |= kBlockLast;
    } else {
        block->Following()->back = kHeapBlockHeaderSize + block->PayloadSize();
    }
    return block;
}

void ReleaseBlock(TZKHeap head, TZKHeapChunk* chunk, HeapBlockHeader* block) {
    const std::uint32_t payload = block->PayloadSize();
    HeapBlockHeader* merged = block;
    HeapBlockHeader* preceding = block->Preceding();
    if (preceding->Is(kBlockFree)) {
        Absorb(preceding, block);
        chunk->freeBytes += payload + kHeapBlockHeaderSize;
        merged = preceding;
    } else {
        LinkAfterListHead(chunk, block);
        chunk->freeBytes += payload;
    }
    if (!merged->Is(kBlockLast)) {
        HeapBlockHeader* following = merged->Following();
        if (following->Is(kBlockFree)) {
            UnlinkFree(chunk, following);
            Absorb(merged, following);
            chunk->freeBytes += kHeapBlockHeaderSize;
        }
    }
    chunk->largestFreeHint = std::max(chunk->largestFreeHint, merged->PayloadSize());
    if (chunk->largestFreeHint > head->state->barrenHint) head->state->barren = nullptr;
    if (chunk != head) TidyChain(head, chunk, merged);
}

void* AllocateWithLock(TZKHeap heap, std::uint32_t size, std::uint32_t flags) {
    const std::uint32_t effective = HeapEffectiveFlags(heap, flags);
    HeapLockHold hold(heap, effective);
    return AllocateLocked(heap, size, effective);
}

void FreeWithLock(TZKHeap heap, void* address, std::uint32_t flags) {
    HeapLockHold hold(heap, HeapEffectiveFlags(heap, flags));
    HeapBlockHeader* block;
    if (TZKHeapChunk* chunk = LocateBlock(heap, address, "tzkHeapFree", block))
        ReleaseBlock(heap, chunk, block);
}

// Both end in a call that the compiler makes a jump, so that the common case builds no frame.
void* tzkHeapAllocate(TZKHeap heap, std::uint32_t size, std::uint32_t flags) {
    heap = ResolveHeap(heap);
    if (heap == nullptr) return nullptr;
    if (size <= kThreadCachedMaxSize) return AllocateFromThreadCache(heap, size, flags);
    return AllocateWithLock(heap, size, flags);
}

void tzkHeapFree(TZKHeap heap, void* address, std::uint32_t flags) {
    if (address == nullptr) return;
    heap = ResolveHeap(heap);
    if (heap == nullptr) return ReportInvalidBlock("tzkHeapFree", address);
    FreeThroughThreadCache(heap, address, flags);
}

void* tzkHeapReallocate(TZKHeap heap, void* address, std::uint32_t size, std::uint32_t flags) {
    if (address == nullptr) return tzkHeapAllocate(heap, size, flags);
    heap = ResolveHeap(heap);
    if (heap == nullptr) {
        ReportInvalidBlock("tzkHeapReallocate", address);
        return nullptr;
    }
    const std::uint32_t effective = HeapEffectiveFlags(heap, flags);
    HeapLockHold hold(heap, effective);
    HeapBlockHeader* block;
    TZKHeapChunk* chunk = LocateBlock(heap, address, "tzkHeapReallocate", block);
    if (chunk == nullptr) return nullptr;
    const std::uint64_t d = HeapRequestSize(size);
    const std::uint32_t p = block->PayloadSize();
    if (d == p) return address;
    if (d < p) return Shrink(heap, chunk, block, size, static_cast<std::uint32_t>(d), effective);
    return Grow(heap, chunk, block, size, d, effective);
}

std::int32_t tzkHeapGetLength(TZKHeap, const void* address) {
    if (address == nullptr || reinterpret_cast<std::uintptr_t>(address) % 8 != 0) return -1;
    const HeapBlockHeader* block = HeaderOfPayload(address);
    return block->IsLiveBlock() ? static_cast<std::int32_t>(block->PayloadSize()) : -1;
}
