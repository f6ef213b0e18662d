/*
 * Builds the table once and frees it with this object; the first successful call fixes owner and
 * entries, since later calls ignore their arguments.
 */
#include "script/objects/frame/native_block.h"

#include "foundation/heap/heap.h"

VQSNativeBlock::~VQSNativeBlock() {
    if (words_ != nullptr) tzkHeapFree(tzkGetGlobalHeap(), words_, 0);
}

void* VQSNativeBlock::Get(void* owner, const Entry* entries, std::size_t count) {
    if (words_ == nullptr) {
        const std::size_t bytes = (count + 1) * sizeof(void*);
        auto** words =
            static_cast<void**>(tzkHeapAllocate(tzkGetGlobalHeap(), static_cast<std::uint32_t>(bytes), 0));
        if (words == nullptr) return nullptr;
        words[0] = owner;
        for (std::size_t i = 0; i < count; ++i) words[i + 1] = reinterpret_cast<void*>(entries[i]);
        words_ = words;
    }
    // Steps over the owner word, which OwnerOf then reads at index -1.
    return words_ + 1;
}
