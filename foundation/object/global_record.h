// Plain records (no TZKObject base) on the global engine heap: made with NewGlobalRecord and
// ended with DeleteGlobalRecord, the way owning arrays delete them.
#pragma once
#include <new>
#include <utility>

#include "foundation/object/object.h"

// The record built from the arguments, or null when memory cannot be obtained.
template <typename Record, typename... Args>
Record* NewGlobalRecord(Args&&... args) {
    void* place = GlobalOperatorNew(sizeof(Record));
    return place != nullptr ? new (place) Record{std::forward<Args>(args)...} : nullptr;
}

// Destroys the record and returns its memory; null does nothing.
template <typename Record>
void DeleteGlobalRecord(Record* record) noexcept {
    if (record == nullptr) return;
    record->~Record();
    GlobalOperatorDelete(record);
}
