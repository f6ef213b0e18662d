// The program's one growable array: untyped pointers in storage on the global engine heap. Every
// list is a VPtrArray or a class derived from it; all of them answer "VPtrArray" as class name.
// The array never touches its elements: owning arrays (VObjArray) delete them.
#pragma once
#include <cstdint>

#include "foundation/object/object.h"

class VPtrArray : public TZKObject {
    TZK_DECLARE_CLASS(VPtrArray, TZKObject)
public:
    // The most slots one array can have: the storage size must fit the heap's 32-bit sizes.
    static constexpr std::uint32_t kMaxSlots = 0xFFFFFFFFu / sizeof(void*);

    VPtrArray() = default;
    // A copy of the elements [start, start + count) of another array (count -1: to its end),
    // clipped to its end, with its grow step. When memory cannot be obtained the copy is empty.
    VPtrArray(const VPtrArray& other, std::int32_t start, std::int32_t count = -1);
    VPtrArray(const VPtrArray&) = delete;
    VPtrArray& operator=(const VPtrArray&) = delete;
    ~VPtrArray() override;

    std::int32_t GetCount() const { return static_cast<std::int32_t>(count_); }
    std::uint32_t GetCapacity() const { return capacity_; }
    std::uint32_t GetGrowStep() const { return growStep_; }
    void** GetData() const { return data_; }

    // The element, or null when the index is not below the count.
    void* GetAt(std::int32_t index) const {
        return static_cast<std::uint32_t>(index) < count_ ? data_[index] : nullptr;
    }
    // The element n places below the last one (0: the last), or null.
    void* GetFromTop(std::int32_t n) const {
        const std::int64_t index = std::int64_t{count_} - 1 - n;
        return index >= 0 && index < std::int64_t{count_} ? data_[index] : nullptr;
    }

    // Growing operations answer false, with the array unchanged, when the storage cannot be
    // obtained (out of memory, or more than kMaxSlots slots) or an argument is negative.

    // The count becomes n, new slots null. A non-zero step becomes the grow step. Storage that is
    // missing or too small becomes n rounded up past the next multiple of the step, the step being
    // the grow step or, while that is 0, half the old count (at least 1).
    bool SetSize(std::int32_t n, std::int32_t step = 0);
    // A non-zero step becomes the grow step; when n is at least the count the storage is resized
    // to exactly n slots.
    bool SetLimit(std::int32_t n, std::int32_t step = 0);
    // Stores the pointer, first growing the array to index + 1 when the index is past the end.
    bool SetAt(std::int32_t index, void* pointer);
    // Appends; the new index, or -1 when the array cannot grow.
    std::int32_t Add(void* pointer) {
        if (count_ < capacity_) {
            data_[count_] = pointer;
            return static_cast<std::int32_t>(count_++);
        }
        return AddGrowing(pointer);
    }
    // Below the count the elements from index on move up one place; past it the array grows to
    // index + 1 (gap slots null).
    bool InsertAt(std::int32_t index, void* pointer);
    // Inserts the elements [start, start + count) of another array (clipped; nothing when start
    // lies past its end) at index, which must not exceed the count. The other array may be this.
    bool InsertArray(std::int32_t index, const VPtrArray& other, std::int32_t start = 0,
                     std::int32_t count = -1);
    // Moves the elements [sourceIndex, sourceIndex + count) of the source (clipped) into this
    // array at targetIndex, which must not exceed this array's count.
    bool MoveRange(VPtrArray& source, std::int32_t sourceIndex, std::int32_t count, std::int32_t targetIndex);

    // Index of the first element equal to the pointer at or after start, or -1.
    std::int32_t Find(const void* pointer, std::int32_t start = 0) const;
    // Removes n elements from index (clipped to the end; nothing when index is past it).
    void RemoveAt(std::int32_t index, std::int32_t n = 1) {
        if (n == 1 && index >= 0 && static_cast<std::uint32_t>(index) + 1 == count_) {
            --count_;
            return;
        }
        RemoveRange(index, n);
    }
    // Count 0 and the storage released; the elements are left alone.
    void RemoveAll();
    // Exchanges two elements; nothing when either index is out of range.
    void Swap(std::int32_t i, std::int32_t j);

protected:
    // Resizes the storage to exactly n slots (n = 0 releases it); false leaves it unchanged.
    virtual bool ReallocateStorage(std::uint32_t n);
    virtual void FreeStorage();

private:
    // Add and RemoveAt past their common cases: the array grows, or elements move.
    std::int32_t AddGrowing(void* pointer);
    void RemoveRange(std::int32_t index, std::int32_t n);

    void** data_ = nullptr;
    std::uint32_t count_ = 0;
    std::uint32_t capacity_ = 0;
    std::uint32_t growStep_ = 0;
};
