#include "foundation/heap/heap_thread_cache.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <vector>

#include "foundation/heap/heap_blocks.h"
#include "foundation/heap/heap_chunk.h"
#include "foundation/heap/heap_page_map.h"

namespace {

// One bin per payload size, 8 to 512 bytes. A bin holds up to 16 KB (8 to 64 blocks), so that a
// thread keeps at most about a megabyte; when it overflows, its older half goes back to the heap,
// and an empty bin takes half that many at once.
constexpr std::uint32_t kBins = kThreadCachedMaxSize / 8;
constexpr std::uint32_t kBinBytes = 16384;

constexpr std::uint32_t BinCapacity(std::uint32_t payload) {
    return std::clamp<std::uint32_t>(kBinBytes / (payload + kHeapBlockHeaderSize), 8, 64);
}

// The capacity of each bin, so that a free divides nothing.
constexpr auto kBinCapacities = [] {
    std::array<std::uint8_t, kBins> capacities{};
    for (std::uint32_t bin = 0; bin < kBins; ++bin) capacities[bin] = BinCapacity((bin + 1) * 8);
    return capacities;
}();

// Where an overflowing bin is cut, counted from its oldest block (1): the oldest block it keeps.
constexpr auto kCutPlaces = [] {
    std::array<std::uint8_t, kBins> places{};
    for (std::uint32_t bin = 0; bin < kBins; ++bin) {
        const std::uint32_t overflow = kBinCapacities[bin] + 1u;
        places[bin] = static_cast<std::uint8_t>(overflow - overflow / 2 + 1);
    }
    return places;
}();

// The bin of a request: its size rounded up to 8 bytes, 0 counting as 8.
constexpr std::uint32_t BinOfRequest(std::uint32_t size) {
    return (size != 0 ? size - 1 : 0) / 8;
}

// Cached blocks are chained through the first 8 bytes of their payload.
HeapBlockHeader* NextCached(HeapBlockHeader* block) {
    HeapBlockHeader* next;
    std::memcpy(&next, block->Payload(), sizeof next);
    return next;
}
void SetNextCached(HeapBlockHeader* block, HeapBlockHeader* next) {
    std::memcpy(block->Payload(), &next, sizeof next);
}

// The block at the cut place is noted as it arrives, so that cutting an overflowing bin walks
// nothing: the chain runs through blocks that have mostly left the processor's caches since. A
// block stays at its place until the count falls below it, and the count rises through that place
// again only by a push, which notes the new one; null when unknown (a block left from the middle).
struct CacheBin {
    HeapBlockHeader* top;
    std::uint32_t count;
    HeapBlockHeader* cut;  // the oldest block that a cut keeps
};

// The fast paths know the heap by its head and check it against nothing in the head chunk, whose
// header lines other threads write under the lock: `epoch` tells them that no thread-cached heap was
// destroyed (whose head might have come back as another heap) since the cache took the heap on.
struct ThreadCache {
    TZKHeap head;
    HeapState* state;
    std::uint64_t serial;  // of the heap whose blocks the bins hold, 0 for none
    std::uint64_t epoch;
    std::uint32_t heapFlags;
    CacheBin bins[kBins];
};
// Trivially made and ended, so that the fast paths reach it without a guard; the exit hook below
// gives its blocks back. The heap is linked into programs only, never into a library loaded later,
// so the cache can sit in the thread's initial block, which is reached without a call.
constinit thread_local ThreadCache t_cache [[gnu::tls_model("initial-exec")]]{};

// The thread-cached heaps alive, and how many threads are giving blocks back to each just now.
// Never destroyed: a thread whose end was already waited for may still be giving its blocks back
// (its thread-local exit hook runs after that) while the program ends and destroys its globals.
struct CachedHeapRegistry {
    std::condition_variable flushEnded;
    std::vector<HeapState*> heaps;
};
CachedHeapRegistry& Registry() {
    static CachedHeapRegistry* const registry = new CachedHeapRegistry;
    return *registry;
}
std::mutex g_registryGuard;
static_assert(std::is_trivially_destructible_v<std::mutex>, "the registry's lock must outlive the program");
std::uint64_t g_lastSerial = 0;
std::atomic<std::uint64_t> g_epoch{1};  // grows whenever a thread-cached heap is destroyed

// The live heap with that serial, held alive until UnpinHeap; null when it was destroyed.
HeapState* PinHeap(std::uint64_t serial) {
    std::lock_guard<std::mutex> hold(g_registryGuard);
    for (HeapState* state : Registry().heaps) {
        if (state->serial != serial) continue;
        ++state->flushers;
        return state;
    }
    return nullptr;
}

void UnpinHeap(HeapState* state) {
    std::lock_guard<std::mutex> hold(g_registryGuard);
    if (--state->flushers == 0) Registry().flushEnded.notify_all();
}

// Gives a chain of cached blocks back to their chunks; the caller holds the heap's lock.
void ReleaseChain(HeapState* state, HeapBlockHeader* block) {
    while (block != nullptr) {
        HeapBlockHeader* next = NextCached(block);
        block->SetCached(false);
        TZKHeapChunk* chunk = state->FindChunk(block);
        assert(chunk != nullptr);
        ReleaseBlock(state->head, chunk, block);
        block = next;
    }
}

// Empties every bin: into the heap when it still lives, else the blocks went with its memory.
void ReturnAll(ThreadCache& cache) {
    if (cache.serial == 0) return;
    if (HeapState* state = PinHeap(cache.serial)) {
        {
            HeapLockHold hold(state->head, HeapEffectiveFlags(state->head, 0));
            for (CacheBin& bin : cache.bins) ReleaseChain(state, bin.top);
        }
        UnpinHeap(state);
    }
    cache = ThreadCache{};
}

struct ThreadCacheExit {
    bool armed = false;
    ~ThreadCacheExit() { ReturnAll(t_cache); }
};
thread_local ThreadCacheExit t_exit;

// Takes the heap on: the blocks of the one served so far go back to it first.
[[gnu::noinline]] ThreadCache* Attach(ThreadCache& cache, TZKHeap heap) {
    HeapState* state = heap->state;
    if (!state->threadCached) return nullptr;
    const std::uint64_t epoch = g_epoch.load(std::memory_order_acquire);
    if (cache.serial != state->serial) {
        ReturnAll(cache);
        cache.serial = state->serial;
        cache.state = state;
        cache.heapFlags = heap->flags;
        t_exit.armed = true;
    }
    cache.head = heap;
    cache.epoch = epoch;
    return &cache;
}

// Whether the cache serves the heap just now, without taking it on.
bool Serves(const ThreadCache& cache, TZKHeap heap) {
    return heap == cache.head && cache.epoch == g_epoch.load(std::memory_order_relaxed);
}

// The calling thread's cache serving this heap, or null when the heap has none.
ThreadCache* CacheFor(TZKHeap heap) {
    ThreadCache& cache = t_cache;
    if (Serves(cache, heap)) return &cache;
    return Attach(cache, heap);
}

std::uint32_t EffectiveFlags(const ThreadCache& cache, std::uint32_t flags) {
    return cache.heapFlags | g_globalFlags.load(std::memory_order_relaxed) | flags;
}

void Push(CacheBin& bin, std::uint32_t index, HeapBlockHeader* block) {
    block->SetCached(true);
    SetNextCached(block, bin.top);
    bin.top = block;
    if (++bin.count == kCutPlaces[index]) bin.cut = block;
}

HeapBlockHeader* Pop(CacheBin& bin) {
    HeapBlockHeader* block = bin.top;
    bin.top = NextCached(block);
    --bin.count;
    block->SetCached(false);
    return block;
}

// Fills an empty bin under one hold of the lock with blocks cut from one run of memory (from the
// chunks there are, else a new one) and returns one more for the caller. When no run can be had,
// the caller's block alone goes the whole way, asking the hook or the user when memory runs out.
[[gnu::noinline]] HeapBlockHeader* Refill(TZKHeap heap, std::uint32_t n, std::uint32_t effectiveFlags) {
    const std::uint32_t runBytes =
        (BinCapacity(n) / 2 + 1) * (n + kHeapBlockHeaderSize) - kHeapBlockHeaderSize;
    const std::uint32_t flags = effectiveFlags & ~kHeapZeroFill;
    HeapLockHold hold(heap, effectiveFlags);
    void* run = AllocateLocked(heap, runBytes, flags | kHeapNoRetry);
    if (run == nullptr) {
        void* block = AllocateLocked(heap, n, flags);
        return block != nullptr ? HeaderOfPayload(block) : nullptr;
    }
    HeapBlockHeader* first = HeaderOfPayload(run);
    ThreadCache& cache = t_cache;
    for (HeapBlockHeader* block = CutBlock(first, n); block != first; block = block->Preceding()) {
        const std::uint32_t payload = block->PayloadSize();
        const std::uint32_t index = (payload <= kThreadCachedMaxSize ? payload : n) / 8 - 1;
        Push(cache.bins[index], index, block);
    }
    return first;
}

// Keeps the newer half of an overflowing bin and gives the older half back under one hold.
[[gnu::noinline]] void Trim(TZKHeap heap, CacheBin& bin, std::uint32_t index, std::uint32_t effectiveFlags) {
    const std::uint32_t keep = bin.count / 2;
    HeapBlockHeader* last = bin.cut;
    if (last == nullptr || bin.count != kBinCapacities[index] + 1u) {
        last = bin.top;
        for (std::uint32_t i = 1; i < keep; ++i) last = NextCached(last);
    }
    HeapBlockHeader* older = NextCached(last);
    SetNextCached(last, nullptr);
    bin.count = keep;
    bin.cut = nullptr;  // the kept blocks move down, below the cut place
    HeapLockHold hold(heap, effectiveFlags);
    ReleaseChain(heap->state, older);
}

// Whether the address lies in the chunk, known to hold `near`: at once when both share a page.
bool OnPageOf(const void* address, const void* near, TZKHeapChunk* chunk) {
    const auto page = [](const void* at) { return reinterpret_cast<std::uintptr_t>(at) / kHeapPageSize; };
    return page(address) == page(near) || MappedHeapChunk(address).chunk == chunk;
}

// Everything but a ready block of a cache that serves the heap without zero-filling: taking the
// heap on, refilling an empty bin, zero-filling.
[[gnu::noinline]] void* AllocateFromThreadCacheSlowly(TZKHeap heap, std::uint32_t size, std::uint32_t flags) {
    ThreadCache* cache = CacheFor(heap);
    if (cache == nullptr) return AllocateWithLock(heap, size, flags);
    const std::uint32_t effective = EffectiveFlags(*cache, flags);
    const auto n = static_cast<std::uint32_t>(HeapRequestSize(size));
    CacheBin& bin = cache->bins[n / 8 - 1];
    HeapBlockHeader* block = bin.top != nullptr ? Pop(bin) : Refill(heap, n, effective);
    if (block == nullptr) return nullptr;
    if ((effective & kHeapZeroFill) != 0) std::memset(block->Payload(), 0, n);
    return block->Payload();
}

// The payload size of a live block of the cache's heap that the cache may take, else 0: one of a
// size the bins take, lying wholly inside its chunk, whose successor (which nobody else changes
// while this block lives) agrees where it ends.
std::uint32_t CacheablePayload(const ThreadCache& cache, void* address) {
    if (reinterpret_cast<std::uintptr_t>(address) % 8 != 0) return 0;
    HeapBlockHeader* block = HeaderOfPayload(address);
    const MappedChunk mapped = MappedHeapChunk(block);
    if (mapped.owner != cache.state) return 0;
    const std::uint32_t word = block->Word();
    if ((word & (kBlockValid | kBlockFirst | kBlockFree | kBlockCached)) != kBlockValid) return 0;
    const std::uint32_t payload = (word & kBlockSizeMask) << 2;
    if (payload > kThreadCachedMaxSize || mapped.chunk->OffsetOf(block) < kHeapChunkOverhead) return 0;
    unsigned char* end = block->Payload() + payload;
    if ((word & kBlockLast) != 0) {
        // A chunk ends on a page boundary, and the page before it is the chunk's.
        if (reinterpret_cast<std::uintptr_t>(end) % kHeapPageSize != 0 ||
            !OnPageOf(end - 1, block, mapped.chunk))
            return 0;
    } else if (!OnPageOf(end + kHeapBlockHeaderSize - 1, block, mapped.chunk) ||
               block->Following()->back != kHeapBlockHeaderSize + payload) {
        return 0;
    }
    return payload;
}

// A free for a heap that the calling thread's cache does not serve just now: takes it on first.
[[gnu::noinline]] void FreeAttaching(TZKHeap heap, void* address, std::uint32_t flags) {
    if (Attach(t_cache, heap) == nullptr) return FreeWithLock(heap, address, flags);
    FreeThroughThreadCache(heap, address, flags);
}

}  // namespace

bool EnableThreadCaches(TZKHeap heap) {
    HeapState* state = heap->state;
    if (heap->parentHeap != nullptr) return false;
    std::lock_guard<std::mutex> hold(g_registryGuard);
    try {
        Registry().heaps.push_back(state);
    } catch (const std::bad_alloc&) {
        return false;
    }
    state->serial = ++g_lastSerial;
    state->head = heap;
    state->threadCached = true;
    for (TZKHeapChunk* chunk : state->chunks) MapHeapChunkPages(chunk, state);
    return true;
}

void RetireThreadCachedHeap(HeapState* state) {
    std::unique_lock<std::mutex> hold(g_registryGuard);
    std::erase(Registry().heaps, state);
    g_epoch.fetch_add(1, std::memory_order_acq_rel);
    Registry().flushEnded.wait(hold, [state] { return state->flushers == 0; });
}

// The common case calls nothing, so that it keeps its few values in scratch registers.
void* AllocateFromThreadCache(TZKHeap heap, std::uint32_t size, std::uint32_t flags) {
    ThreadCache& cache = t_cache;
    CacheBin& bin = cache.bins[BinOfRequest(size)];
    const std::uint32_t zeroFill =
        (cache.heapFlags | g_globalFlags.load(std::memory_order_relaxed) | flags) & kHeapZeroFill;
    if (bin.top == nullptr || zeroFill != 0 || !Serves(cache, heap)) [[unlikely]]
        return AllocateFromThreadCacheSlowly(heap, size, flags);
    return Pop(bin)->Payload();
}

void FreeThroughThreadCache(TZKHeap heap, void* address, std::uint32_t flags) {
    ThreadCache& cache = t_cache;
    if (!Serves(cache, heap)) [[unlikely]]
        return FreeAttaching(heap, address, flags);
    const std::uint32_t payload = CacheablePayload(cache, address);
    if (payload == 0) return FreeWithLock(heap, address, flags);
    const std::uint32_t index = payload / 8 - 1;
    CacheBin& bin = cache.bins[index];
    Push(bin, index, HeaderOfPayload(address));
    if (bin.count > kBinCapacities[index]) [[unlikely]]
        Trim(heap, bin, index, EffectiveFlags(cache, flags));
}

bool ReclaimCachedBlock(TZKHeap heap, HeapBlockHeader* block) {
    ThreadCache& cache = t_cache;
    const std::uint32_t payload = block->PayloadSize();
    if (cache.head != heap || cache.serial != heap->state->serial || payload > kThreadCachedMaxSize)
        return false;
    CacheBin& bin = cache.bins[payload / 8 - 1];
    HeapBlockHeader* before = nullptr;
    for (HeapBlockHeader* at = bin.top; at != block; at = NextCached(at)) {
        if (at == nullptr) return false;
        before = at;
    }
    if (before != nullptr) {
        SetNextCached(before, NextCached(block));
    } else {
        bin.top = NextCached(block);
    }
    --bin.count;
    bin.cut = nullptr;
    SetNextCached(block, nullptr);
    ReleaseChain(heap->state, block);
    return true;
}

bool ReturnThreadCache(TZKHeap heap) {
    ThreadCache& cache = t_cache;
    if (cache.head != heap || cache.serial != heap->state->serial) return false;
    bool returned = false;
    for (CacheBin& bin : cache.bins) {
        returned |= bin.top != nullptr;
        ReleaseChain(heap->state, bin.top);
        bin = CacheBin{};
    }
    return returned;
}
