#include "script/runtime/image/image_name_table.h"

#include <algorithm>
#include <cassert>
#include <new>

namespace {

std::u16string_view KeyOf(const char16_t* name) {
    return name != nullptr ? std::u16string_view(name) : std::u16string_view();
}

std::u16string_view KeyOf(const VQSTagEntry& entry) {
    const VWideString& tag = entry.GetTag();
    return std::u16string_view(tag.GetData(), static_cast<std::size_t>(tag.GetLength()));
}

}  // namespace

VQSTagEntry* VQSImageNameTable::Find(const char16_t* name) const {
    const auto found = index_.find(KeyOf(name));
    return found != index_.end() ? found->second : nullptr;
}

VQSTagEntry* VQSImageNameTable::Put(const char16_t* name, TZKObject* value) {
    if (VQSTagEntry* entry = Find(name)) {
        entry->SetValue(value);
        return entry;
    }
    return Add(name, value);
}

VQSTagEntry* VQSImageNameTable::Add(const char16_t* name, TZKObject* value) {
    auto* entry = new VQSTagEntry(name, value);
    if (entry == nullptr) {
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
    // The index grows through the standard allocator: without memory the name fails like the
    // rest of the image's allocations instead of ending the program.
    try {
        [[maybe_unused]] const bool absent = index_.emplace(KeyOf(*entry), entry).second;
        assert(absent);
    } catch (const std::bad_alloc&) {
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
    index_.erase(KeyOf(*entry));
    entries_.DeleteRange(index, 1);
    sortedCount_.fetch_sub(1, std::memory_order_relaxed);
}

void VQSImageNameTable::DeleteAll() {
    index_.clear();
    entries_.DeleteAll();
    sortedCount_.store(0, std::memory_order_relaxed);
}

// Names are unique, so the order is total and the result the one that insertion at the sorted
// place would have given.
void VQSImageNameTable::Sort() const {
    const std::int32_t count = entries_.GetCount();
    if (sortedCount_.load(std::memory_order_acquire) == count) return;
    const std::lock_guard<std::mutex> hold(sortLock_);
    const std::int32_t sorted = sortedCount_.load(std::memory_order_relaxed);
    if (sorted == count) return;
    void** first = entries_.GetData();
    const auto before = [](const void* a, const void* b) {
        return KeyOf(*static_cast<const VQSTagEntry*>(a)) < KeyOf(*static_cast<const VQSTagEntry*>(b));
    };
    std::sort(first + sorted, first + count, before);
    std::inplace_merge(first, first + sorted, first + count, before);
    sortedCount_.store(count, std::memory_order_release);
}
