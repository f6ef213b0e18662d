// An owned array of plain elements on the global engine heap, for the large tables of codecs:
// allocated once, kept, and returned when the owner goes. The elements are not initialised.
#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "foundation/object/object.h"

template <typename T>
class VHeapBlock {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    VHeapBlock() = default;
    VHeapBlock(const VHeapBlock&) = delete;
    VHeapBlock& operator=(const VHeapBlock&) = delete;
    ~VHeapBlock() { GlobalOperatorDelete(data_); }

    // Room for the count, kept when the block already has it: false when memory cannot be had
    // (the block then holds nothing).
    bool Reserve(std::size_t count) {
        if (data_ != nullptr && count_ >= count) return true;
        GlobalOperatorDelete(data_);
        data_ = count > 0 ? static_cast<T*>(GlobalOperatorNew(count * sizeof(T))) : nullptr;
        count_ = data_ != nullptr ? count : 0;
        return data_ != nullptr;
    }

    T* Get() const { return data_; }
    std::size_t GetCount() const { return count_; }
    T& operator[](std::size_t index) const { return data_[index]; }

private:
    T* data_ = nullptr;
    std::size_t count_ = 0;
};
