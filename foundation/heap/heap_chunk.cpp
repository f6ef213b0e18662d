/*
 * Obtains, links and gives back the chunks that make up a heap, whose handle is simply its head
 * chunk. Creating a heap first makes the shared HeapState, then a chunk from a parent heap or the
 * system, which is entered in the state's index and laid out as one free block. The chain
 * functions keep the head's lastChunk and the state's barren mark in step with the links and take
 * no lock themselves. Destroying a heap counts its references down and returns the chunks, head
 * last, when none is left.
 */
#include "foundation/heap/heap_chunk.h"

#include <atomic>
#include <cstdint>

#include "foundation/heap/heap_state.h"
#include "foundation/heap/heap_thread_cache.h"
#include "platform/memory.h"
#include "platform/message_box.h"

namespace {

constexpr const char* kNoMemoryCaption = "◆ TZK メモリアロケーション ◆";
constexpr const char* kNoMemoryText =
    "メモリ確保に失敗しました。\n他のアプリケーションで使用しているメモリを解放してください。\nメモリ確保を再"
    "実行しますか？";

// A chunk taken from a parent starts at the first 16-byte boundary of a block this much larger.
constexpr std::uint32_t kParentBlockSlack = 16;

std::atomic_ref<std::int32_t> ReferenceCount(TZKHeap heap) {
    return std::atomic_ref<std::int32_t>(heap->referenceCount);
}

// Asks the hook, or else the user unless the call is silent, whether to try once more.
bool RetryAfterNoMemory(std::int32_t& retries, std::uint32_t flags) {
    if ((flags & kHeapNoRetry) != 0) return false;
    if (TZKNoMemoryHook hook = HeapNoMemoryHook()) {
        // An installed hook decides alone, even for a silent call. It is passed 0 on the first
        // failure, 1 on the second and so on.
        const std::int32_t answer = hook(retries++);
        return answer == 0 || answer == platform::kIdYes;
    }
    if (((flags | tzkHeapGetGlobalFlag()) & kHeapSilent) != 0) return false;
    return platform::ShowMessageBox(kNoMemoryCaption, kNoMemoryText, platform::kMessageBoxYesNo) ==
           platform::kIdYes;
}

}  // namespace

TZKHeapChunk* CreateHeapChunk(std::uint32_t size, std::uint32_t defaultChunkSize, std::uint32_t flags,
                              TZKHeap parent, HeapState* state) {
    void* parentBlock = nullptr;
    unsigned char* memory = nullptr;
    for (std::int32_t retries = 0;;) {
        if (parent != nullptr) {
            parentBlock = tzkHeapAllocate(parent, size + kParentBlockSlack, kHeapZeroFill);
            if (parentBlock != nullptr) {
                // Rounding up skips at most 15 bytes, so the chunk still fits in the larger block:
                // one at 0x1008 gives a chunk at 0x1010. parentBlock keeps the unaligned address,
                // which the parent needs back.
                const auto address = reinterpret_cast<std::uintptr_t>(parentBlock);
                memory = reinterpret_cast<unsigned char*>(RoundUp(address, 16));
            }
        } else {
            memory = static_cast<unsigned char*>(platform::ReserveMemory(size));
        }
        if (memory != nullptr) break;
        if (!RetryAfterNoMemory(retries, flags)) return nullptr;
    }

    auto* chunk = reinterpret_cast<TZKHeapChunk*>(memory);
    chunk->next = nullptr;
    chunk->previous = nullptr;
    chunk->lastChunk = nullptr;
    chunk->defaultChunkSize = defaultChunkSize;
    chunk->flags = flags & ~kHeapNoRetry;
    chunk->chunkSize = size;
    chunk->referenceCount = 1;
    chunk->parentHeap = parent;
    chunk->parentBlock = parentBlock;
    chunk->state = state;
    // Keeps the parent alive as long as this chunk. It must be counted before AddChunk can fail,
    // because ReturnHeapChunkMemory drops it again.
    if (parent != nullptr) ReferenceCount(parent).fetch_add(1);
    if (!state->AddChunk(chunk)) {
        ReturnHeapChunkMemory(chunk);
        return nullptr;
    }

    // A chunk of 65536 bytes gets a free payload of 65448: 80 bytes go to the chunk header and 8
    // to the block header.
    const std::uint32_t payload = size - kHeapChunkOverhead;
    chunk->freeBytes = payload;
    chunk->largestFreeHint = payload;
    HeapBlockHeader* first = chunk->FirstBlock();
    // The flags come first, since SetPayloadSize replaces only the size bits and keeps the rest of
    // the word.
    first->word = kBlockFree | kBlockLast | kBlockFirst | kBlockValid;
    first->SetPayloadSize(payload);
    first->back = kHeapChunkHeaderSize;
    first->SetPreviousFree(0);
    first->SetNextFree(0);
    chunk->freeList = first;
    return chunk;
}

void ReturnHeapChunkMemory(TZKHeapChunk* chunk) {
    // Read before anything is freed, because the header lies in the memory being returned.
    TZKHeap parent = chunk->parentHeap;
    if (parent == nullptr) {
        platform::ReleaseMemory(chunk, chunk->chunkSize);
        return;
    }
    // The block goes back before the reference is dropped: the parent may end with it.
    tzkHeapFree(parent, chunk->parentBlock, 0);
    tzkHeapDestroy(parent);
}

void AppendHeapChunk(TZKHeap head, TZKHeapChunk* chunk) {
    // Behind the ordinary chunks only a chunk without a free list stays outside every search.
    if (chunk->freeList != nullptr) head->state->barren = nullptr;
    TZKHeapChunk* last = head->lastChunk != nullptr ? head->lastChunk : head;
    chunk->previous = last;
    chunk->next = nullptr;
    last->next = chunk;
    head->lastChunk = chunk;
}

void InsertHeapChunkAfterHead(TZKHeap head, TZKHeapChunk* chunk) {
    chunk->previous = head;
    chunk->next = head->next;
    if (head->next != nullptr) {
        head->next->previous = chunk;
    } else {
        head->lastChunk = chunk;
    }
    head->next = chunk;
}

// The chunk must not be the head, as its predecessor is used unchecked.
void UnlinkHeapChunk(TZKHeap head, TZKHeapChunk* chunk) {
    // The chunks behind a large one are past every search until it goes.
    HeapState* state = head->state;
    if (chunk == state->barren) state->barren = chunk->next;
    if (chunk->freeList == nullptr) state->barren = nullptr;
    chunk->previous->next = chunk->next;
    if (chunk->next != nullptr) {
        chunk->next->previous = chunk->previous;
    } else {
        // With only the head left, lastChunk goes back to null rather than naming the head.
        head->lastChunk = chunk->previous != head ? chunk->previous : nullptr;
    }
    chunk->next = chunk->previous = nullptr;
}

void ReleaseHeapChunk(TZKHeap head, TZKHeapChunk* chunk) {
    UnlinkHeapChunk(head, chunk);
    head->state->RemoveChunk(chunk);
    ReturnHeapChunkMemory(chunk);
}

// In a chain H, A, B, C, moving B forward gives H, B, A, C. When the barren mark names A it stays
// true, since B merely leaves the marked range.
void MoveHeapChunkForward(TZKHeap head, TZKHeapChunk* chunk) {
    TZKHeapChunk* before = chunk->previous;
    // Passing the first of the chunks known to be small brings its predecessor among them.
    if (chunk == head->state->barren) head->state->barren = nullptr;
    TZKHeapChunk* after = chunk->next;
    before->previous->next = chunk;
    chunk->previous = before->previous;
    chunk->next = before;
    before->previous = chunk;
    before->next = after;
    if (after != nullptr) {
        after->previous = before;
    } else {
        head->lastChunk = before;
    }
}

// The choice is kept in lock_, so the destructor leaves exactly what was entered even if the
// global flags change meanwhile.
HeapLockHold::HeapLockHold(TZKHeap heap, std::uint32_t effectiveFlags)
    : lock_((effectiveFlags & kHeapNoLock) == 0 ? &heap->state->lock : nullptr) {
    if (lock_ != nullptr) lock_->Enter();
}

HeapLockHold::~HeapLockHold() {
    if (lock_ != nullptr) lock_->Leave();
}

TZKHeap tzkHeapCreate(std::uint32_t initialSize, std::uint32_t defaultChunkSize, std::uint32_t flags,
                      TZKHeap parent) {
    // 5000 becomes 8192. The 64-bit result keeps a size near 4 GB from wrapping to a small one, so
    // the limit below catches it.
    const std::uint64_t size = initialSize == 0 ? kHeapDefaultChunkSize : RoundUp(initialSize, kHeapPageSize);
    if (defaultChunkSize == 0) defaultChunkSize = kHeapDefaultChunkSize;
    // Sizes beyond what a block's size field can describe are refused rather than truncated.
    if (size > kHeapMaxChunkSize || defaultChunkSize > kHeapMaxChunkSize) return nullptr;
    HeapState* state = CreateHeapState();
    if (state == nullptr) return nullptr;
    TZKHeap heap = CreateHeapChunk(static_cast<std::uint32_t>(size), defaultChunkSize, flags, parent, state);
    // A failed CreateHeapChunk leaves the state to its caller.
    if (heap == nullptr) DestroyHeapState(state);
    return heap;
}

void tzkHeapDestroy(TZKHeap heap) {
    // fetch_sub yields the count before the drop, so only the call that finds 1 goes on. Chunks
    // taken from this heap hold references too, so it outlives them.
    if (heap == nullptr || ReferenceCount(heap).fetch_sub(1) != 1) return;
    ForgetGlobalHeap(heap);
    HeapState* state = heap->state;
    // Waits for threads still giving cached blocks back, so it must precede the release of any
    // chunk.
    if (state->threadCached) RetireThreadCachedHeap(state);
    for (TZKHeapChunk* chunk = heap->next; chunk != nullptr;) {
        TZKHeapChunk* next = chunk->next;
        state->RemoveChunk(chunk);
        ReturnHeapChunkMemory(chunk);
        chunk = next;
    }
    // The head's index entry goes while its header is still readable; returning its memory
    // afterwards needs nothing from the state.
    state->RemoveChunk(heap);
    DestroyHeapState(state);
    ReturnHeapChunkMemory(heap);
}
