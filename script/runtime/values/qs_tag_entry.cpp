/*
 * Keeps named values in a sorted array, with lookup and insertion resting on one binary search.
 * FindTag yields the match or the insertion place, and InsertSorted uses that index at once,
 * before another change can shift it. Each entry owns its value.
 */
#include "script/runtime/values/qs_tag_entry.h"

VQSTagEntry::VQSTagEntry(const char16_t* tag, TZKObject* value) : tag_(tag), value_(value) {}

VQSTagEntry::~VQSTagEntry() {
    delete value_;
}

void VQSTagEntry::SetValue(TZKObject* value) {
    // Setting the value already held must not delete it.
    if (value == value_) return;
    TZKObject* old = value_;
    value_ = value;
    delete old;
}

TZKObject* VQSTagEntry::TakeValue() {
    TZKObject* value = value_;
    value_ = nullptr;
    return value;
}

// Slots without an entry can only come from a loaded record; the search steps over them, so the
// entries that exist keep their order around the holes.
bool VQSTagEntryArray::FindTag(const char16_t* tag, std::int32_t* index) const {
    std::int32_t lo = 0;
    std::int32_t hi = GetCount() - 1;
    while (lo <= hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        std::int32_t probe = mid;
        while (probe <= hi && GetAt(probe) == nullptr) ++probe;
        if (probe > hi) {
            hi = mid - 1;
            continue;
        }
        const std::int32_t order = GetAt(probe)->GetTag().Compare(tag);
        if (order == 0) {
            *index = probe;
            return true;
        }
        if (order < 0) {
            lo = probe + 1;
        } else {
            // The slots from mid up to probe are holes, so the bound drops below mid. For a, hole,
            // hole, c and tag b: probe 3, then hi 0, and lo ends at 1.
            hi = mid - 1;
        }
    }
    *index = lo;
    return false;
}

TZKObject* VQSTagEntryArray::FindValue(const char16_t* tag) const {
    std::int32_t index = 0;
    return FindTag(tag, &index) ? GetAt(index)->GetValue() : nullptr;
}

std::int32_t VQSTagEntryArray::InsertSorted(const char16_t* tag, TZKObject* value) {
    std::int32_t index = 0;
    if (FindTag(tag, &index)) {
        GetAt(index)->SetValue(value);
        return index;
    }
    VQSTagEntry* entry = new VQSTagEntry(tag, value);
    if (entry == nullptr) {
        delete value;
        return -1;
    }
    // An empty stored tag for a non-empty name means that the text was not kept; the entry would
    // break the order. Deleting it deletes the value too.
    const bool named = tag == nullptr || tag[0] == 0 || entry->GetTag().GetLength() > 0;
    if (!named || !InsertAt(index, entry)) {
        delete entry;
        return -1;
    }
    return index;
}
