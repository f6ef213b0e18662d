/*
 * Find first has CatchUp bring the slots level with the table, then probes them once. Insert and
 * Find both go through Probe, so filing and lookup walk the same collision path. When the slots
 * cannot answer (a repeated name, no memory, a changed name), the table's own FindTag does.
 * CatchUp has to run before a lookup, because it drops slots that were built over another table.
 */
#include "script/compiler/space_name_index.h"

#include <new>

#include "foundation/core/text_compare.h"

namespace {

constexpr std::size_t kFirstSlots = 64;

}  // namespace

void SpaceNameIndex::Clear() {
    table_ = nullptr;
    indexed_ = 0;
    repeated_ = false;
    slots_.clear();
    used_ = 0;
}

std::uint32_t SpaceNameIndex::HashOf(const char16_t* name) {
    std::uint32_t hash = 2166136261u;
    for (; *name != 0; ++name) hash = (hash ^ *name) * 16777619u;
    return hash;
}

std::size_t SpaceNameIndex::Probe(const VQSStrTagArray& names, const char16_t* name, std::uint32_t hash,
                                  bool* stale) const {
    const std::size_t mask = slots_.size() - 1;
    // Linear probing. It ends because Insert keeps at least half of the slots empty, and it needs
    // a non-empty slots_: a size of 0 would make the mask all ones and index outside the vector.
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.number < 0 || slot.hash != hash) {
            if (slot.number < 0) return at;
            continue;
        }
        const VWideString* entry = names.GetTag(slot.number);
        if (entry != nullptr && CompareWideText(entry->GetText(), name) == 0) return at;
        // The same hash for another name: a true collision, or an entry whose name changed.
        if (entry == nullptr || HashOf(entry->GetText()) != hash) {
            *stale = true;
            return at;
        }
    }
}

bool SpaceNameIndex::Insert(const VQSStrTagArray& names, std::int32_t number, std::uint32_t hash) {
    // Grows before filing: the first name makes 64 slots, which hold 32 names; the 33rd gives 66 >
    // 64 and doubles them to 128.
    if ((used_ + 1) * 2 > slots_.size()) {
        std::vector<Slot> old(slots_.size() < kFirstSlots ? kFirstSlots : slots_.size() * 2);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.number < 0) continue;
            // Filed names are known to differ, so moving them needs only the stored hash and no
            // text comparison.
            std::size_t at = slot.hash & mask;
            while (slots_[at].number >= 0) at = (at + 1) & mask;
            slots_[at] = slot;
        }
    }
    bool stale = false;
    Slot& slot = slots_[Probe(names, names.GetTag(number)->GetText(), hash, &stale)];
    if (stale || slot.number >= 0) return false;
    slot = Slot{hash, number};
    ++used_;
    return true;
}

bool SpaceNameIndex::CatchUp(const VQSStrTagArray& names) {
    if (table_ != &names || names.GetCount() < indexed_) {
        Clear();
        table_ = &names;
    }
    if (repeated_) return false;
    try {
        for (; indexed_ < names.GetCount(); ++indexed_) {
            const VWideString* name = names.GetTag(indexed_);
            if (name == nullptr) continue;  // numbered but never found
            if (!Insert(names, indexed_, HashOf(name->GetText()))) {
                repeated_ = true;
                slots_.clear();
                used_ = 0;
                return false;
            }
        }
    } catch (const std::bad_alloc&) {
        // Without the index the table's own search still answers.
        Clear();
        return false;
    }
    return true;
}

std::int32_t SpaceNameIndex::Find(const VQSStrTagArray& names, const char16_t* name) {
    if (!CatchUp(names)) return names.FindTag(name);
    // No slots means that no entry had a name; Probe must not run then.
    if (slots_.empty()) return -1;
    bool stale = false;
    const Slot& slot = slots_[Probe(names, name, HashOf(name), &stale)];
    // An empty slot holds number -1, so a miss needs no branch of its own.
    if (!stale) return slot.number;
    // The table's names changed under the index: it is made anew at the next look.
    Clear();
    return names.FindTag(name);
}
