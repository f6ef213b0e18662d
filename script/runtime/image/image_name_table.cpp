/*
 * Keeps named entries twice: in a list that is read in name order, and in a linear-probing hash
 * index that finds them by name. Adding appends to the list and files the entry in the index
 * without sorting. The order is made up later, when an entry is read or deleted by position, so a
 * position is good only until the next name is added. Both structures point to the same entries
 * and have to change together.
 */
#include "script/runtime/image/image_name_table.h"

#include <cassert>
#include <new>

#include "foundation/object/waiting_order.h"

namespace {

// A null name gives the same key as an empty one.
std::u16string_view KeyOf(const char16_t* name) {
    return name != nullptr ? std::u16string_view(name) : std::u16string_view();
}

constexpr std::size_t kFirstSlots = 64;

std::size_t HashOf(std::u16string_view name) {
    std::size_t hash = 14695981039346656037u;
    for (const char16_t unit : name) hash = (hash ^ unit) * 1099511628211u;
    return hash;
}

std::u16string_view KeyOf(const VQSTagEntry& entry) {
    const VWideString& tag = entry.GetTag();
    return std::u16string_view(tag.GetData(), static_cast<std::size_t>(tag.GetLength()));
}

}  // namespace

// Gives the slot holding the name, or the empty slot where it belongs. The index must have a
// power-of-two size and an empty slot, or the walk would not end.
std::size_t VQSImageNameTable::Probe(std::u16string_view name, std::size_t hash) const {
    const std::size_t mask = index_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = index_[at];
        if (slot.entry == nullptr || (slot.hash == hash && KeyOf(*slot.entry) == name)) return at;
    }
}

bool VQSImageNameTable::Insert(VQSTagEntry* entry) {
    // At most half the slots are filled: 64 slots take 32 names, and the 33rd (66 > 64) doubles
    // them to 128.
    if ((indexed_ + 1) * 2 > index_.size()) {
        // The index grows through the standard allocator: without memory the name fails like
        // the rest of the image's allocations instead of ending the program.
        std::vector<Slot> old;
        try {
            old.resize(index_.size() < kFirstSlots ? kFirstSlots : index_.size() * 2);
        } catch (const std::bad_alloc&) {
            return false;
        }
        old.swap(index_);
        for (const Slot& slot : old) {
            if (slot.entry != nullptr) index_[Probe(KeyOf(*slot.entry), slot.hash)] = slot;
        }
    }
    const std::size_t hash = HashOf(KeyOf(*entry));
    Slot& slot = index_[Probe(KeyOf(*entry), hash)];
    assert(slot.entry == nullptr);
    slot = Slot{hash, entry};
    ++indexed_;
    return true;
}

void VQSImageNameTable::Erase(const VQSTagEntry* entry) {
    const std::size_t mask = index_.size() - 1;
    std::size_t hole = Probe(KeyOf(*entry), HashOf(KeyOf(*entry)));
    if (index_[hole].entry != entry) return;
    // Simply emptying the slot would cut the probe path of entries behind it. With the hole at 5,
    // an entry at 7 with home 4 moves (3 >= 2), while one with home 6 stays (1 < 2).
    --indexed_;
    // An entry after the hole moves into it unless its home lies cyclically in (hole, at].
    for (std::size_t at = (hole + 1) & mask; index_[at].entry != nullptr; at = (at + 1) & mask) {
        const std::size_t home = index_[at].hash & mask;
        if (((at - home) & mask) >= ((at - hole) & mask)) {
            index_[hole] = index_[at];
            hole = at;
        }
    }
    index_[hole] = Slot{};
}

VQSTagEntry* VQSImageNameTable::Find(const char16_t* name) const {
    if (index_.empty()) return nullptr;
    const std::u16string_view key = KeyOf(name);
    return index_[Probe(key, HashOf(key))].entry;
}

VQSTagEntry* VQSImageNameTable::Put(const char16_t* name, TZKObject* value) {
    if (VQSTagEntry* entry = Find(name)) {
        // The entry keeps its name, so its index slot and its place in the order still hold.
        entry->SetValue(value);
        return entry;
    }
    return Add(name, value);
}

// The name must not be in the table yet, which Put ensures through Find.
VQSTagEntry* VQSImageNameTable::Add(const char16_t* name, TZKObject* value) {
    auto* entry = new VQSTagEntry(name, value);
    if (entry == nullptr) {
        // The value is taken over by the call, even when no entry comes to hold it.
        delete value;
        return nullptr;
    }
    // The copy of the name must be whole, or the entry would be filed under another name.
    const std::int32_t added = entry->GetTag().GetLength() == static_cast<std::int32_t>(KeyOf(name).size())
                                   ? entries_.Add(entry)
                                   : -1;
    if (added < 0) {
        delete entry;
        return nullptr;
    }
    if (!Insert(entry)) {
        // The entry is already in the list, so it is taken out again to keep list and index alike.
        entries_.DeleteRange(added, 1);
        return nullptr;
    }
    return entry;
}

const VQSTagEntry* VQSImageNameTable::GetAt(std::int32_t index) const {
    Sort();
    return entries_.GetAt(index);
}

void VQSImageNameTable::DeleteAt(std::int32_t index) {
    Sort();
    const VQSTagEntry* entry = entries_.GetAt(index);
    if (entry == nullptr) return;
    // Erase reads the entry's name, so it comes before the list lets go of the entry.
    Erase(entry);
    entries_.DeleteRange(index, 1);
    // Sort has just ordered the whole list, and the rest stays in order without this entry.
    sortedCount_.fetch_sub(1, std::memory_order_relaxed);
}

void VQSImageNameTable::DeleteAll() {
    index_.clear();
    indexed_ = 0;
    entries_.DeleteAll();
    sortedCount_.store(0, std::memory_order_relaxed);
}

// Names are unique, so the order is total and the result the one that insertion at the sorted
// place would have given.
void VQSImageNameTable::Sort() const {
    OrderWaitingEntries(
        entries_.GetData(), entries_.GetCount(), sortedCount_, sortLock_, [](const void* a, const void* b) {
            // Names compare by their char16_t units, independent of locale.
            return KeyOf(*static_cast<const VQSTagEntry*>(a)) < KeyOf(*static_cast<const VQSTagEntry*>(b));
        });
}
