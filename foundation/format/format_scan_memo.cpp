/*
 * Hands out arrays of remembered scan results, one per combination of use, key and value, made on
 * first request and found again later. The object owns the arrays and the table listing them, so a
 * pointer handed out stays valid until destruction, even after the table grows.
 */
#include "foundation/format/format_scan_memo.h"

#include <cstring>

#include "foundation/heap/heap.h"

VFormatScanMemo::~VFormatScanMemo() {
    for (std::uint32_t i = 0; i < count_; ++i) tzkHeapFree(nullptr, entries_[i].slots, 0);
    if (entries_ != nullptr) tzkHeapFree(nullptr, entries_, 0);
}

std::int32_t* VFormatScanMemo::Slots(std::int32_t use, const void* key, std::int32_t value) {
    // A pattern has few nodes that are scanned for and a tokenizer few kinds of runs, so a plain
    // list is searched.
    for (std::uint32_t i = 0; i < count_; ++i) {
        const Entry& entry = entries_[i];
        if (entry.use == use && entry.key == key && entry.value == value) return entry.slots;
    }
    // From this length on the byte count below would wrap in 32 bits: (0x3FFFFFFF + 1) * 4 is 0.
    if (length_ >= 0x3FFFFFFFu) return nullptr;
    if (count_ == capacity_) {
        const std::uint32_t capacity = capacity_ == 0 ? 8 : capacity_ * 2;
        auto* entries = static_cast<Entry*>(
            tzkHeapAllocate(nullptr, capacity * static_cast<std::uint32_t>(sizeof(Entry)), 0));
        if (entries == nullptr) return nullptr;
        if (count_ != 0) std::memcpy(entries, entries_, count_ * sizeof(Entry));
        if (entries_ != nullptr) tzkHeapFree(nullptr, entries_, 0);
        entries_ = entries;
        capacity_ = capacity;
    }
    auto* slots = static_cast<std::int32_t*>(tzkHeapAllocate(
        nullptr, (length_ + 1) * static_cast<std::uint32_t>(sizeof(std::int32_t)), kHeapZeroFill));
    if (slots == nullptr) return nullptr;
    // Counted only once its slots exist, so no entry ever holds a null array.
    entries_[count_++] = {use, key, value, slots};
    return slots;
}
