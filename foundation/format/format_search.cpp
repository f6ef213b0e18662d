/*
 * Keeps the answers of one search in a hash table keyed by group and child index, and counts the
 * recursion depth. The table starts inside the object and moves to the heap when it outgrows that.
 * Running out of room or depth sets a flag that is not cleared here, so the caller can tell a
 * search cut short from one that found nothing.
 */
#include "foundation/format/format_search.h"

#include <cstdint>

#include "foundation/heap/heap.h"

VFormatSearch::~VFormatSearch() {
    if (entries_ != inline_) tzkHeapFree(nullptr, entries_, 0);
}

// Open addressing with linear probing; a null group marks a free slot.
std::uint32_t VFormatSearch::Slot(const Entry* entries, std::uint32_t capacity, const VFormatNode* group,
                                  std::int32_t index) const {
    // The index goes into the upper half so that children of one group hash apart; the product's
    // high bits, the best mixed, pick the slot.
    std::uint64_t hash = reinterpret_cast<std::uintptr_t>(group) ^ (static_cast<std::uint64_t>(index) << 32);
    hash *= 0x9E3779B97F4A7C15ull;
    std::uint32_t slot = static_cast<std::uint32_t>(hash >> 32) & (capacity - 1);
    while (entries[slot].group != nullptr && (entries[slot].group != group || entries[slot].index != index)) {
        slot = (slot + 1) & (capacity - 1);
    }
    return slot;
}

std::int32_t VFormatSearch::Find(const VFormatNode* group, std::int32_t index) const {
    const Entry& entry = entries_[Slot(entries_, capacity_, group, index)];
    return entry.group != nullptr ? entry.answer : kUnknown;
}

bool VFormatSearch::Store(const VFormatNode* group, std::int32_t index, std::int32_t answer) {
    std::uint32_t slot = Slot(entries_, capacity_, group, index);
    // Replacing kPending by the final answer reuses the place's slot, so only new places count
    // towards the load. Of 16 slots 8 are filled; the ninth place needs 18 > 16 and doubles the
    // table.
    if (entries_[slot].group == nullptr) {
        // Kept at most half full so that probes stay short and always end.
        if ((used_ + 1) * 2 > capacity_) {
            if (!Grow()) {
                gaveUp_ = true;
                return false;
            }
            // Growing changed both the table and the mask, so the earlier slot number is void.
            slot = Slot(entries_, capacity_, group, index);
        }
        ++used_;
    }
    entries_[slot] = {group, index, answer};
    return true;
}

bool VFormatSearch::Grow() {
    const std::uint32_t capacity = capacity_ * 2;
    if (capacity > 0x10000000u) return false;
    auto* entries = static_cast<Entry*>(
        tzkHeapAllocate(nullptr, capacity * static_cast<std::uint32_t>(sizeof(Entry)), kHeapZeroFill));
    if (entries == nullptr) return false;
    for (std::uint32_t i = 0; i < capacity_; ++i) {
        if (entries_[i].group != nullptr) {
            entries[Slot(entries, capacity, entries_[i].group, entries_[i].index)] = entries_[i];
        }
    }
    if (entries_ != inline_) tzkHeapFree(nullptr, entries_, 0);
    entries_ = entries;
    capacity_ = capacity;
    return true;
}

bool VFormatSearch::Enter() {
    // A refused Enter leaves the depth as it was, so it must not be paired with Leave.
    if (depth_ >= kMaxDepth) {
        gaveUp_ = true;
        return false;
    }
    ++depth_;
    return true;
}
