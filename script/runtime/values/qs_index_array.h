// A growing array of signed 32-bit element indices on the global engine heap, such as the path
// of a reference from its root space, root first.
#pragma once
#include <cstdint>

#include "script/runtime/values/qs_assert.h"

class VQSIndexArray {
public:
    VQSIndexArray() = default;
    ~VQSIndexArray() { RemoveAll(); }
    VQSIndexArray(const VQSIndexArray&) = delete;
    VQSIndexArray& operator=(const VQSIndexArray&) = delete;

    std::int32_t GetCount() const { return count_; }
    std::int32_t GetAt(std::int32_t position) const {
        QS_ASSERT(position >= 0 && position < count_);
        return data_[position];
    }
    // Appends; the new position, or -1 (nothing changed) when the array cannot grow.
    std::int32_t Add(std::int32_t index);
    // Exchanges two entries; nothing when either position is out of range.
    void Swap(std::int32_t first, std::int32_t second);
    // Count 0 and the storage released.
    void RemoveAll();

private:
    std::int32_t* data_ = nullptr;
    std::int32_t count_ = 0;
    std::int32_t capacity_ = 0;
};
