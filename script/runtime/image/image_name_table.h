// A name-sorted table of tag entries that is cheap to grow while an image is built: a new name is
// appended, found again through a hash index, and takes its sorted place when the table is next
// read in order, all waiting names at once. Read in order, it is the sorted, duplicate-free array
// of VQSTagEntryArray (exact UTF-16 order), so files and links see the same entries at the same
// indices as with insertion at the sorted place.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

#include "foundation/object/object.h"
#include "script/runtime/values/qs_tag_entry.h"

class VQSImageNameTable {
public:
    VQSImageNameTable() = default;
    VQSImageNameTable(const VQSImageNameTable&) = delete;
    VQSImageNameTable& operator=(const VQSImageNameTable&) = delete;

    // The entry holding the name (null counts as empty), or null. Never reorders the table.
    VQSTagEntry* Find(const char16_t* name) const;
    // The name's entry: a present name keeps its entry and its old value is deleted and
    // replaced; otherwise a new entry is added. Null when memory cannot be had (the value is
    // then deleted).
    VQSTagEntry* Put(const char16_t* name, TZKObject* value);
    // Put for a name known to be absent, which spares the search.
    VQSTagEntry* Add(const char16_t* name, TZKObject* value);

    // The entries in name order; reading in order sorts the names added since.
    std::int32_t GetCount() const { return entries_.GetCount(); }
    const VQSTagEntry* GetAt(std::int32_t index) const;
    // Entry number index as the table holds it now, sorted or not: for walks whose outcome does
    // not depend on the order, which then spare the sort.
    const VQSTagEntry* GetUnorderedAt(std::int32_t index) const { return entries_.GetAt(index); }
    // Deletes entry number index (in name order) with its value.
    void DeleteAt(std::int32_t index);
    void DeleteAll();

private:
    // Brings the names added since the last sort to their places.
    void Sort() const;

    // Sorted up to sortedCount_; the entries after it wait in the order they were added. Readers
    // in order may meet on one image (script threads share it), so the sort that a read brings
    // about is taken under sortLock_.
    mutable VQSTagEntryArray entries_;
    mutable std::atomic<std::int32_t> sortedCount_ = 0;
    mutable std::mutex sortLock_;
    // Every entry by the hash of its name, open addressing with linear probing in a power-of-two
    // number of slots at most half full: one array for all names instead of a node for each.
    struct Slot {
        std::size_t hash = 0;
        VQSTagEntry* entry = nullptr;  // null: empty
    };
    // The slot holding the name, or the empty slot where it would go; the index must have slots.
    std::size_t Probe(std::u16string_view name, std::size_t hash) const;
    // Files an entry known to be absent; false when memory cannot be had.
    bool Insert(VQSTagEntry* entry);
    // Takes the entry's slot out, moving up the entries that probed past it.
    void Erase(const VQSTagEntry* entry);
    std::vector<Slot> index_;
    std::size_t indexed_ = 0;
};
