// Sorted owning arrays: entries {key, owned value} kept in key order and found by halving. An
// equal key replaces the entry's value (deleting the old one) instead of adding an entry.
#pragma once
#include <cstdint>

#include "foundation/object/global_record.h"
#include "foundation/object/obj_array.h"

// Binary search over `count` sorted elements; compareAt(i) is negative, zero or positive as the
// key sorts below, equal to or above element i. True with the index of an equal element (the
// first one the halving meets), else false with the index at which the key is to be inserted.
template <typename CompareAt>
bool SearchSorted(std::int32_t count, CompareAt compareAt, std::int32_t* index) {
    std::int32_t lower = 0;
    std::int32_t upper = count - 1;
    while (lower <= upper) {
        const std::int32_t middle = (lower + upper) / 2;  // counts stay far below 2^30
        const int order = compareAt(middle);
        if (order == 0) {
            *index = middle;
            return true;
        }
        if (order < 0) {
            upper = middle - 1;
        } else {
            lower = middle + 1;
        }
    }
    *index = lower;
    return false;
}

// The key order of a sorted array: Compare gives the sign of a - b; Copy fills a default-made key
// with a copy and answers false when the copy could not be made.
template <typename Key>
struct VDefaultKeyOrder {
    static int Compare(const Key& a, const Key& b) { return a < b ? -1 : (b < a ? 1 : 0); }
    static bool Copy(Key& to, const Key& from) {
        to = from;
        return true;
    }
};

// One entry of a sorted array: a record on the global heap that owns its value.
template <typename Key, typename Value>
struct VSortedEntry {
    Key key;
    Value* value;
    ~VSortedEntry() { DeleteOwnedElement(value); }
};

template <typename Key, typename Value, typename Order = VDefaultKeyOrder<Key>>
class VSortedArray : public VObjArray<VSortedEntry<Key, Value>> {
public:
    using Entry = VSortedEntry<Key, Value>;

    // True with the index of an entry whose key equals the probe, else false with the index at
    // which such an entry belongs. The probe is a key or anything Order compares with a key.
    template <typename Probe>
    bool FindIndex(const Probe& probe, std::int32_t* index) const {
        return SearchSorted(
            this->GetCount(), [&](std::int32_t i) { return Order::Compare(probe, this->GetAt(i)->key); },
            index);
    }
    // The index of an equal key, or the insertion index.
    template <typename Probe>
    std::int32_t FindInsertIndex(const Probe& probe) const {
        std::int32_t index;
        FindIndex(probe, &index);
        return index;
    }
    // The value of the entry with an equal key, or null; the position (when asked) gets the
    // entry's index, or the insertion index when there is none.
    template <typename Probe>
    Value* FindSorted(const Probe& probe, std::int32_t* position = nullptr) const {
        std::int32_t index;
        const bool found = FindIndex(probe, &index);
        if (position != nullptr) *position = index;
        return found ? this->GetAt(index)->value : nullptr;
    }

    // Gives the value to the entry with an equal key, deleting the value it had, or inserts a new
    // entry {copy of the key, value} at its sorted place; returns the entry's index. -1 when memory
    // cannot be obtained: the array is unchanged and the value stays the caller's.
    std::int32_t InsertSorted(const Key& key, Value* value) {
        std::int32_t index;
        if (FindIndex(key, &index)) {
            Entry* entry = this->GetAt(index);
            if (entry->value != value) DeleteOwnedElement(entry->value);
            entry->value = value;
            return index;
        }
        return InsertEntry(index, key, value) ? index : -1;
    }

    // Inserts a new entry {copy of the key, value} at the index, whatever keys are there (an index
    // from FindInsertIndex puts it before an entry with an equal key). False when memory cannot be
    // obtained or the index lies outside 0..count: the array is unchanged and the value stays the
    // caller's.
    bool InsertEntry(std::int32_t index, const Key& key, Value* value) {
        if (index < 0 || index > this->GetCount()) return false;
        Entry* entry = NewGlobalRecord<Entry>();
        if (entry == nullptr) return false;
        if (!Order::Copy(entry->key, key) || !this->InsertAt(index, entry)) {
            DeleteGlobalRecord(entry);
            return false;
        }
        entry->value = value;
        return true;
    }

    const Key* GetKeyAt(std::int32_t index) const {
        const Entry* entry = this->GetAt(index);
        return entry != nullptr ? &entry->key : nullptr;
    }
    Value* GetValueAt(std::int32_t index) const {
        const Entry* entry = this->GetAt(index);
        return entry != nullptr ? entry->value : nullptr;
    }
};
