/*
 * Implements a growable pointer array whose count never exceeds its capacity. Storing past the
 * end, inserting and moving between arrays all grow through SetSize, which asks ReallocateStorage
 * for room; elements are shifted only after that has succeeded, so a failed growth loses nothing.
 * Removing elements closes the gap but keeps the storage, while RemoveAll gives it back.
 */
#include "foundation/object/ptr_array.h"

#include <algorithm>
#include <cstring>

#include "foundation/heap/heap.h"

namespace {

// The number of elements of [start, start + count) that lie inside an array of `size` elements
// (count negative: to the end); 0 when start lies at or past the end.
std::uint32_t ClipRange(std::uint32_t size, std::int32_t start, std::int32_t count) {
    // A negative start becomes a huge unsigned number and also gives 0. With size 10, start 8 and
    // count 5 the result is 2.
    if (static_cast<std::uint32_t>(start) >= size) return 0;
    const std::uint32_t rest = size - static_cast<std::uint32_t>(start);
    return count < 0 ? rest : std::min(rest, static_cast<std::uint32_t>(count));
}

}  // namespace

VPtrArray::VPtrArray(const VPtrArray& other, std::int32_t start, std::int32_t count)
    : growStep_(other.growStep_) {
    if (start < 0) return;
    const std::uint32_t n = ClipRange(other.count_, start, count);
    if (!SetSize(static_cast<std::int32_t>(n))) return;
    if (n != 0) std::memcpy(data_, other.data_ + start, n * sizeof(void*));
}

VPtrArray::~VPtrArray() {
    // Inside a destructor the virtual call reaches VPtrArray's own version, so a derived class
    // that overrides FreeStorage must release its storage in its own destructor.
    FreeStorage();
}

bool VPtrArray::ReallocateStorage(std::uint32_t n) {
    if (n == 0) {
        FreeStorage();
        return true;
    }
    // Keeps the byte count below from overflowing 32 bits.
    if (n > kMaxSlots) return false;
    // The result goes to a local first, so that a failure does not overwrite data_.
    void* storage = tzkHeapReallocate(nullptr, data_, n * static_cast<std::uint32_t>(sizeof(void*)), 0);
    if (storage == nullptr) return false;
    data_ = static_cast<void**>(storage);
    capacity_ = n;
    count_ = std::min(count_, n);
    return true;
}

void VPtrArray::FreeStorage() {
    tzkHeapFree(nullptr, data_, 0);
    data_ = nullptr;
    count_ = 0;
    capacity_ = 0;
}

bool VPtrArray::SetSize(std::int32_t n, std::int32_t step) {
    if (n < 0 || step < 0) return false;
    const std::uint32_t size = static_cast<std::uint32_t>(n);
    if (data_ == nullptr || capacity_ < size) {
        std::uint32_t used = step != 0 ? static_cast<std::uint32_t>(step) : growStep_;
        if (used == 0) used = std::max<std::uint32_t>(count_ / 2, 1);
        // With step 4, size 10 gives 12 slots and size 12 gives 16, so at least one slot is spare.
        // With no step and an old count of 10 the step used is 5, and size 11 gives 15. The sum is
        // 64-bit so that the limit test sees its true value.
        const std::uint64_t slots = std::uint64_t{size} + used - size % used;
        if (slots > kMaxSlots || !ReallocateStorage(static_cast<std::uint32_t>(slots))) return false;
    }
    // Stored only once the storage is there, so a failed call leaves the grow step as it was.
    if (step != 0) growStep_ = static_cast<std::uint32_t>(step);
    // Slots above the count can hold old pointers, since shrinking and removing do not clear them;
    // they must be nulled before they count again.
    if (size > count_) std::fill(data_ + count_, data_ + size, nullptr);
    count_ = size;
    return true;
}

bool VPtrArray::SetLimit(std::int32_t n, std::int32_t step) {
    if (n < 0 || step < 0) return false;
    // A limit below the count leaves the storage alone, yet the call still succeeds and takes the
    // new step. A limit of 0 on an empty array releases the storage.
    if (static_cast<std::uint32_t>(n) >= count_ && !ReallocateStorage(static_cast<std::uint32_t>(n)))
        return false;
    if (step != 0) growStep_ = static_cast<std::uint32_t>(step);
    return true;
}

bool VPtrArray::SetAt(std::int32_t index, void* pointer) {
    if (index < 0) return false;
    if (static_cast<std::uint32_t>(index) >= count_) {
        // The limit test comes first so that index + 1 cannot overflow.
        if (static_cast<std::uint32_t>(index) >= kMaxSlots || !SetSize(index + 1)) return false;
    }
    data_[index] = pointer;
    return true;
}

std::int32_t VPtrArray::AddGrowing(void* pointer) {
    const std::int32_t index = GetCount();
    return SetAt(index, pointer) ? index : -1;
}

bool VPtrArray::InsertAt(std::int32_t index, void* pointer) {
    if (index < 0) return false;
    const std::uint32_t at = static_cast<std::uint32_t>(index);
    if (at == count_) return Add(pointer) >= 0;
    if (at > count_) return SetAt(index, pointer);
    // SetSize changes count_, so the old count is kept to know how many elements to shift.
    const std::uint32_t old = count_;
    if (old >= kMaxSlots || !SetSize(static_cast<std::int32_t>(old + 1))) return false;
    std::memmove(data_ + at + 1, data_ + at, (old - at) * sizeof(void*));
    data_[at] = pointer;
    return true;
}

bool VPtrArray::InsertArray(std::int32_t index, const VPtrArray& other, std::int32_t start,
                            std::int32_t count) {
    if (index < 0 || static_cast<std::uint32_t>(index) > count_ || start < 0) return false;
    const std::uint32_t n = ClipRange(other.count_, start, count);
    if (n == 0) return true;
    if (&other == this) {
        // The source moves while this array grows: insert from a copy of the range.
        VPtrArray copy(other, start, static_cast<std::int32_t>(n));
        // A copy that could not get memory is empty, which the count comparison detects. The
        // nested call has a different source array and so does not come back here.
        return copy.count_ == n && InsertArray(index, copy);
    }
    const std::uint32_t old = count_;
    const std::uint32_t at = static_cast<std::uint32_t>(index);
    if (std::uint64_t{old} + n > kMaxSlots || !SetSize(static_cast<std::int32_t>(old + n))) return false;
    // The ranges may overlap, hence memmove; the memcpy after it reads from another array's
    // storage.
    std::memmove(data_ + at + n, data_ + at, (old - at) * sizeof(void*));
    std::memcpy(data_ + at, other.data_ + start, n * sizeof(void*));
    return true;
}

bool VPtrArray::MoveRange(VPtrArray& source, std::int32_t sourceIndex, std::int32_t count,
                          std::int32_t targetIndex) {
    if (sourceIndex < 0 || targetIndex < 0 || static_cast<std::uint32_t>(targetIndex) > count_) return false;
    const std::int32_t n = static_cast<std::int32_t>(ClipRange(source.count_, sourceIndex, count));
    if (n == 0) return true;
    if (&source == this) {
        // Within one array a target inside or at either end of the range leaves it as it is.
        if (targetIndex >= sourceIndex && targetIndex <= sourceIndex + n) return true;
        if (!InsertArray(targetIndex, source, sourceIndex, n)) return false;
        // Inserting before the range pushes the originals up by n: moving 3 elements from 2 to 1
        // leaves the old ones at 5. With a target of 7 they stay at 2, and removing them brings
        // the moved elements down to 4.
        RemoveAt(targetIndex < sourceIndex ? sourceIndex + n : sourceIndex, n);
        return true;
    }
    // Inserting before removing means that a failure leaves the source complete.
    if (!InsertArray(targetIndex, source, sourceIndex, n)) return false;
    source.RemoveAt(sourceIndex, n);
    return true;
}

std::int32_t VPtrArray::Find(const void* pointer, std::int32_t start) const {
    // A negative start searches from the first element.
    for (std::uint32_t i = static_cast<std::uint32_t>(std::max(start, 0)); i < count_; ++i) {
        if (data_[i] == pointer) return static_cast<std::int32_t>(i);
    }
    return -1;
}

void VPtrArray::RemoveRange(std::int32_t index, std::int32_t n) {
    if (n <= 0) return;
    const std::uint32_t removed = ClipRange(count_, index, n);
    if (index < 0 || removed == 0) return;
    const std::uint32_t at = static_cast<std::uint32_t>(index);
    // With count 10, index 3 and 2 removed, the 5 elements from index 5 on move down to 3. Their
    // order is kept.
    std::memmove(data_ + at, data_ + at + removed, (count_ - at - removed) * sizeof(void*));
    count_ -= removed;
}

void VPtrArray::RemoveAll() {
    FreeStorage();
}

void VPtrArray::Swap(std::int32_t i, std::int32_t j) {
    // The unsigned comparison also rejects negative indices.
    if (static_cast<std::uint32_t>(i) >= count_ || static_cast<std::uint32_t>(j) >= count_) return;
    std::swap(data_[i], data_[j]);
}
