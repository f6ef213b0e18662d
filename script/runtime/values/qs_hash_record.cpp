// The Hash's save record and text dump.
#include "foundation/stream/stream_buffer.h"
#include "foundation/text/wide_string.h"
#include "script/runtime/values/qs_container_dump.h"
#include "script/runtime/values/qs_value_services.h"
#include "script/runtime/values/qs_hash.h"
#include "script/runtime/values/qs_record_io.h"

namespace {

constexpr const char* kWriteFailed = "オブジェクトの保存に失敗しました。";
constexpr const char* kReadFailed = "連想配列の読み込みに失敗しました。";
// Written where a tag's length would stand; Load tests for it before reading any text.
constexpr std::int32_t kNoEntry = -1;

}  // namespace

// The record holds the entry count, then for each slot either the tag and its value or the lone
// marker, and last the default element. The default is passed on even when null, so that Load can
// ask for one final object in every case.
TZKError VQSHash::Save(TZKFileObject* file, VQSValueServices* context) {
    const std::int32_t count = entries_.GetCount();
    if (!WriteRecordInt32(file, count)) return kWriteFailed;
    for (std::int32_t i = 0; i < count; ++i) {
        const VQSTagEntry* entry = entries_.GetAt(i);
        if (entry == nullptr) {
            if (!WriteRecordInt32(file, kNoEntry)) return kWriteFailed;
            continue;
        }
        if (!WriteRecordText(file, entry->GetTag())) return kWriteFailed;
        if (TZKError error = context->SaveObject(file, static_cast<VQSObject*>(entry->GetValue())))
            return error;
    }
    return context->SaveObject(file, defaultElement_);
}

// Entries come back in file order. A record whose tags are not in strictly rising order is
// refused: the lookups rely on that order and on every tag being unique.
TZKError VQSHash::Load(TZKFileObject* file, VQSValueServices* context) {
    std::int32_t count = 0;
    if (!ReadRecordInt32(file, &count)) return kReadFailed;
    // Every entry takes at least its length field.
    if (count < 0 || static_cast<std::uint64_t>(count) * 4 > GetRecordBytesLeft(file)) return kReadFailed;
    // Past this point a failure leaves the entries read so far, not the former ones.
    entries_.DeleteAll();
    entries_.SetLimit(count);
    // The last real entry, kept across empty slots, so the sequence a, marker, a is refused as a
    // repeat.
    const VQSTagEntry* previous = nullptr;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t length = 0;
        if (!ReadRecordInt32(file, &length)) return kReadFailed;
        if (length == kNoEntry) {
            if (entries_.Add(nullptr) < 0) return kReadFailed;
            continue;
        }
        auto* entry = new VQSTagEntry();
        // The text must be read before it can be compared. Equal tags compare as 0 and are refused
        // along with falling ones. Until Add succeeds the entry belongs to this loop, hence the
        // delete on each failing path.
        if (entry == nullptr || !ReadRecordUnits(file, length, &entry->GetTag()) ||
            (previous != nullptr && previous->GetTag().Compare(entry->GetTag().GetText()) >= 0)) {
            delete entry;
            return kReadFailed;
        }
        VQSObject* value = nullptr;
        if (TZKError error = context->LoadObject(file, &value)) {
            delete entry;
            return error;
        }
        entry->SetValue(value);
        if (entries_.Add(entry) < 0) {
            delete entry;
            return kReadFailed;
        }
        previous = entry;
    }
    // Cleared before the load, so that a failing LoadObject cannot leave a pointer to the deleted
    // element.
    delete defaultElement_;
    defaultElement_ = nullptr;
    return context->LoadObject(file, &defaultElement_);
}

std::int32_t VQSHash::DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices* context) {
    const std::int32_t count = entries_.GetCount();
    WriteDumpCount(buffer, count);
    for (std::int32_t i = 0; i < count; ++i) {
        const VQSTagEntry* entry = entries_.GetAt(i);
        const VWideString* tag = entry != nullptr ? &entry->GetTag() : nullptr;
        auto* value = entry != nullptr ? static_cast<VQSObject*>(entry->GetValue()) : nullptr;
        // The flag tells whether another entry follows: with 3 entries it is true for 0 and 1 and
        // false for 2. A nonzero result ends the dump and goes up to the caller.
        if (std::int32_t result =
                DumpElementLine(buffer, depth, i, tag, " : ", value, i != count - 1, context)) {
            return result;
        }
    }
    return 0;
}
