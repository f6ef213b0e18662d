#include "foundation/heap/heap_chunk.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>

#include "platform/memory.h"
#include "platform/message_box.h"
#include "platform/sync.h"

namespace {

constexpr const char* kNoMemoryCaption = "◆ TZK メモリアロケーション ◆";
constexpr const char* kNoMemoryText =
    "メモリ確保に失敗しました。\n他のアプリケーションで使用しているメモリを解放してください。\nメモリ確保を再"
    "実行しますか？";

// A chunk taken from a parent starts at the first 16-byte boundary of a block this much larger.
constexpr std::uint32_t kParentBlockSlack = 16;

// Heap locks live outside the chunks, whose header has no room for one. They are kept on a list
// that static memory reaches: chunk memory comes straight from the system, and leak checkers do
// not look into it for pointers (the global heap lives until the library closes).
struct RegisteredLock : platform::CriticalSection {
    RegisteredLock* previous = nullptr;
    RegisteredLock* next = nullptr;
};
std::mutex g_lockListGuard;
RegisteredLock* g_locks = nullptr;

platform::CriticalSection* CreateHeapLock() {
    auto* lock = new (std::nothrow) RegisteredLock;
    if (lock == nullptr) return nullptr;
    std::lock_guard<std::mutex> hold(g_lockListGuard);
    lock->next = g_locks;
    if (g_locks != nullptr) g_locks->previous = lock;
    g_locks = lock;
    return lock;
}

void DestroyHeapLock(platform::CriticalSection* section) {
    if (section == nullptr) return;
    auto* lock = static_cast<RegisteredLock*>(section);
    {
        std::lock_guard<std::mutex> hold(g_lockListGuard);
        if (lock->previous != nullptr) {
            lock->previous->next = lock->next;
        } else {
            g_locks = lock->next;
        }
        if (lock->next != nullptr) lock->next->previous = lock->previous;
    }
    delete lock;
}

std::atomic_ref<std::int32_t> ReferenceCount(TZKHeap heap) {
    return std::atomic_ref<std::int32_t>(heap->referenceCount);
}

// Asks the hook, or else the user unless the call is silent, whether to try once more.
bool RetryAfterNoMemory(std::int32_t& retries, std::uint32_t flags) {
    if (TZKNoMemoryHook hook = HeapNoMemoryHook()) {
        const std::int32_t answer = hook(retries++);
        return answer == 0 || answer == platform::kIdYes;
    }
    if (((flags | tzkHeapGetGlobalFlag()) & kHeapSilent) != 0) return false;
    return platform::ShowMessageBox(kNoMemoryCaption, kNoMemoryText, platform::kMessageBoxYesNo) ==
           platform::kIdYes;
}

}  // namespace

TZKHeapChunk* CreateHeapChunk(std::uint32_t size, std::uint32_t defaultChunkSize, std::uint32_t flags,
                              TZKHeap parent) {
    void* parentBlock = nullptr;
    unsigned char* memory = nullptr;
    for (std::int32_t retries = 0;;) {
        if (parent != nullptr) {
            parentBlock = tzkHeapAllocate(parent, size + kParentBlockSlack, kHeapZeroFill);
            if (parentBlock != nullptr) {
                const auto address = reinterpret_cast<std::uintptr_t>(parentBlock);
                memory = reinterpret_cast<unsigned char*>(RoundUp(address, 16));
            }
        } else {
            memory = static_cast<unsigned char*>(platform::ReserveMemory(size));
        }
        if (memory != nullptr) break;
        if (!RetryAfterNoMemory(retries, flags)) return nullptr;
    }

    platform::CriticalSection* lock = nullptr;
    if ((flags & kHeapNoLock) == 0) {
        lock = CreateHeapLock();
        if (lock == nullptr) {
            if (parent != nullptr) {
                tzkHeapFree(parent, parentBlock, 0);
            } else {
                platform::ReleaseMemory(memory, size);
            }
            return nullptr;
        }
    }
    auto* chunk = reinterpret_cast<TZKHeapChunk*>(memory);
    chunk->next = nullptr;
    chunk->previous = nullptr;
    chunk->lastChunk = nullptr;
    chunk->defaultChunkSize = defaultChunkSize;
    chunk->flags = flags;
    chunk->chunkSize = size;
    chunk->referenceCount = 1;
    chunk->parentHeap = parent;
    chunk->parentBlock = parentBlock;
    chunk->lock = lock;
    if (parent != nullptr) ReferenceCount(parent).fetch_add(1);

    const std::uint32_t payload = size - kHeapChunkOverhead;
    chunk->freeBytes = payload;
    chunk->largestFreeHint = payload;
    HeapBlockHeader* first = chunk->FirstBlock();
    first->word = kBlockFree | kBlockLast | kBlockFirst | kBlockValid;
    first->SetPayloadSize(payload);
    first->back = kHeapChunkHeaderSize;
    first->SetPreviousFree(0);
    first->SetNextFree(0);
    chunk->freeList = first;
    return chunk;
}

void ReturnHeapChunkMemory(TZKHeapChunk* chunk) {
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

void UnlinkHeapChunk(TZKHeap head, TZKHeapChunk* chunk) {
    chunk->previous->next = chunk->next;
    if (chunk->next != nullptr) {
        chunk->next->previous = chunk->previous;
    } else {
        head->lastChunk = chunk->previous != head ? chunk->previous : nullptr;
    }
    chunk->next = chunk->previous = nullptr;
}

void ReleaseHeapChunk(TZKHeap head, TZKHeapChunk* chunk) {
    UnlinkHeapChunk(head, chunk);
    ReturnHeapChunkMemory(chunk);
}

void MoveHeapChunkForward(TZKHeap head, TZKHeapChunk* chunk) {
    TZKHeapChunk* before = chunk->previous;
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

HeapLockHold::HeapLockHold(TZKHeap heap, std::uint32_t effectiveFlags)
    : lock_((effectiveFlags & kHeapNoLock) == 0 ? heap->lock : nullptr) {
    if (lock_ != nullptr) lock_->Enter();
}

HeapLockHold::~HeapLockHold() {
    if (lock_ != nullptr) lock_->Leave();
}

TZKHeap tzkHeapCreate(std::uint32_t initialSize, std::uint32_t defaultChunkSize, std::uint32_t flags,
                      TZKHeap parent) {
    const std::uint64_t size = initialSize == 0 ? kHeapDefaultChunkSize : RoundUp(initialSize, kHeapPageSize);
    if (defaultChunkSize == 0) defaultChunkSize = kHeapDefaultChunkSize;
    // Sizes beyond what a block's size field can describe are refused rather than truncated.
    if (size > kHeapMaxChunkSize || defaultChunkSize > kHeapMaxChunkSize) return nullptr;
    return CreateHeapChunk(static_cast<std::uint32_t>(size), defaultChunkSize, flags, parent);
}

void tzkHeapDestroy(TZKHeap heap) {
    if (heap == nullptr || ReferenceCount(heap).fetch_sub(1) != 1) return;
    ForgetGlobalHeap(heap);
    DestroyHeapLock(heap->lock);
    heap->lock = nullptr;
    for (TZKHeapChunk* chunk = heap->next; chunk != nullptr;) {
        TZKHeapChunk* next = chunk->next;
        ReturnHeapChunkMemory(chunk);
        chunk = next;
    }
    ReturnHeapChunkMemory(heap);
}
