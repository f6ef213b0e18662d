/*
 * Appends indices to a heap block that starts at 4 entries and doubles when full.
 */
#include "script/runtime/values/qs_index_array.h"

#include "foundation/heap/heap.h"

namespace {

constexpr std::int32_t kFirstCapacity = 4;
constexpr std::int32_t kMostEntries = 0x3FFFFFFF / static_cast<std::int32_t>(sizeof(std::int32_t));

}  // namespace

std::int32_t VQSIndexArray::Add(std::int32_t index) {
    if (count_ == capacity_) {
        // Tested before doubling, so the last growth goes from 2^27 to 2^28 entries (2^30 bytes)
        // and neither number overflows.
        if (capacity_ >= kMostEntries) return -1;
        const std::int32_t capacity = capacity_ == 0 ? kFirstCapacity : capacity_ * 2;
        const auto bytes = static_cast<std::uint32_t>(capacity) * sizeof(std::int32_t);
        void* grown = data_ == nullptr ? tzkHeapAllocate(nullptr, bytes, 0)
                                       : tzkHeapReallocate(nullptr, data_, bytes, 0);
        // The members still describe the old block here, so the earlier entries stay reachable
        // after a failure.
        if (grown == nullptr) return -1;
        data_ = static_cast<std::int32_t*>(grown);
        capacity_ = capacity;
    }
    data_[count_] = index;
    return count_++;
}

void VQSIndexArray::Swap(std::int32_t first, std::int32_t second) {
    if (first < 0 || second < 0 || first >= count_ || second >= count_) return;
    const std::int32_t kept = data_[first];
    data_[first] = data_[second];
    data_[second] = kept;
}

void VQSIndexArray::RemoveAll() {
    if (data_ != nullptr) tzkHeapFree(nullptr, data_, 0);
    // Back to the initial state, so a second call frees nothing and Add can start afresh.
    data_ = nullptr;
    count_ = 0;
    capacity_ = 0;
}
