#include "script/compiler/space_name_index.h"

#include <new>

void SpaceNameIndex::Clear() {
    table_ = nullptr;
    indexed_ = 0;
    repeated_ = false;
    numbers_.clear();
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
            if (!numbers_.try_emplace(std::u16string(name->GetText(), name->GetLength()), indexed_).second) {
                repeated_ = true;
                numbers_.clear();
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
    const auto found = numbers_.find(std::u16string_view(name));
    if (found == numbers_.end()) return -1;
    // The entry still holds the name unless the table was refilled to the same size since.
    const VWideString* entry = names.GetTag(found->second);
    if (entry != nullptr && entry->Compare(name) == 0) return found->second;
    Clear();
    return names.FindTag(name);
}
