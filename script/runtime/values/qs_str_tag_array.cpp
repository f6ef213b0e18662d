#include "script/runtime/values/qs_str_tag_array.h"

#include <cstring>
#include <mutex>

#include "foundation/stream/file_object.h"
#include "foundation/heap/heap.h"
#include "foundation/object/waiting_order.h"
#include "script/runtime/values/qs_assert.h"
#include "script/runtime/values/qs_record_io.h"
#include "script/runtime/values/qurello_script.h"

namespace {

// Each block remembers the heap it came from, so that it goes back there even when the script
// heap changed in between (a namespace made before the run time was initialised).
constexpr std::size_t kHeapHeaderSize = 8;
static_assert(sizeof(TZKHeap) <= kHeapHeaderSize);

// Up to this many indexed names a new one takes its place at once: the move is short.
constexpr std::int32_t kOrderedAtOnce = 256;

std::mutex g_orderGuard;

std::int32_t NumberOf(void* entry) {
    return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(entry));
}

std::int32_t NumberAt(const VPtrArray& index, std::int32_t position) {
    return NumberOf(index.GetAt(position));
}

}  // namespace

VQSStrTagArray::~VQSStrTagArray() = default;

void* VQSStrTagArray::operator new(std::size_t size) noexcept {
    if (size > 0xFFFFFFFFu - kHeapHeaderSize) return nullptr;
    const TZKHeap heap = VQurelloScript::GetScriptHeap();
    void* block = tzkHeapAllocate(heap, static_cast<std::uint32_t>(size + kHeapHeaderSize), 0);
    if (block == nullptr) return nullptr;
    *static_cast<TZKHeap*>(block) = heap;
    return static_cast<std::uint8_t*>(block) + kHeapHeaderSize;
}

void VQSStrTagArray::operator delete(void* address) noexcept {
    if (address == nullptr) return;
    void* block = static_cast<std::uint8_t*>(address) - kHeapHeaderSize;
    tzkHeapFree(*static_cast<TZKHeap*>(block), block, 0);
}

std::int32_t VQSStrTagArray::AddTag(VWideString* name) {
    const std::int32_t number = GetCount();
    if (Add(name) < 0) {
        delete name;
        return -1;
    }
    if (name == nullptr) return number;
    void* entry = reinterpret_cast<void*>(static_cast<std::intptr_t>(number));
    const std::int32_t last = index_.Add(entry);
    if (last < 0) {
        RemoveAt(number);
        delete name;
        return -1;
    }
    const std::int32_t ordered = ordered_.load(std::memory_order_relaxed);
    if (ordered != last || last >= kOrderedAtOnce) return number;
    // After the equal names already there, so that they keep the order of their numbers.
    std::int32_t lo = 0;
    std::int32_t hi = last - 1;
    while (hi >= lo) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        if (CompareWideText(name->GetText(), GetAt(NumberAt(index_, mid))->GetText()) < 0) {
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    if (lo < last) {
        void** entries = index_.GetData();
        std::memmove(entries + lo + 1, entries + lo, static_cast<std::size_t>(last - lo) * sizeof(void*));
        entries[lo] = entry;
    }
    ordered_.store(last + 1, std::memory_order_relaxed);
    return number;
}

// The waiting names are in number order and come after every ordered one: a stable sort and a
// stable merge put equal names in number order, where one insertion at a time would have put them.
void VQSStrTagArray::OrderWaitingNames() const {
    OrderWaitingEntries(
        index_.GetData(), index_.GetCount(), ordered_, g_orderGuard, [this](void* left, void* right) {
            return CompareWideText(GetAt(NumberOf(left))->GetText(), GetAt(NumberOf(right))->GetText()) < 0;
        });
}

std::int32_t VQSStrTagArray::FindTag(const char16_t* text) const {
    if (ordered_.load(std::memory_order_acquire) != index_.GetCount()) OrderWaitingNames();
    std::int32_t lo = 0;
    std::int32_t hi = index_.GetCount() - 1;
    while (hi >= lo) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        const std::int32_t number = NumberAt(index_, mid);
        const int order = CompareWideText(GetAt(number)->GetText(), text);
        if (order == 0) return number;
        if (order < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return -1;
}

void VQSStrTagArray::RemoveAll() {
    DeleteAll();
    index_.RemoveAll();
    ordered_.store(0, std::memory_order_relaxed);
}

// Entries leave from the top, which keeps the storage and moves nothing; each name has one index
// entry, which goes with it.
void VQSStrTagArray::HandNamesTo(VObjArray<VWideString>* pile, std::int32_t limit) {
    for (std::int32_t last = GetCount() - 1; last >= 0; --last) {
        VWideString* name = GetAt(last);
        RemoveAt(last);
        if (name == nullptr) continue;
        index_.RemoveAt(index_.GetCount() - 1);
        if (pile->GetCount() >= limit || pile->Add(name) < 0) delete name;
    }
    QS_ASSERT(index_.GetCount() == 0);
    ordered_.store(0, std::memory_order_relaxed);
}

std::int32_t VQSStrTagArray::Write(TZKFileObject* file) const {
    WriteRecordInt32(file, GetCount());
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        const VWideString* name = GetAt(i);
        const std::int32_t length = name != nullptr ? name->GetLength() : 0;
        WriteRecordInt32(file, length);
        if (length > 0) WriteRecordUnits(file, name->GetData(), length);
    }
    return 0;
}

std::int32_t VQSStrTagArray::Read(TZKFileObject* file) {
    std::int32_t count;
    if (!ReadRecordInt32(file, &count)) return 0;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t length;
        if (!ReadRecordInt32(file, &length)) return 0;
        if (length == 0) {
            AddTag(nullptr);
            continue;
        }
        // A negative length or text that the file does not hold ends the record unread.
        auto* name = new VWideString;
        if (name == nullptr || !ReadRecordUnits(file, length, name)) {
            delete name;
            return 1;
        }
        AddTag(name);
    }
    return 0;
}
