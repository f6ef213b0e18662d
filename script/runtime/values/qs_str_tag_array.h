// The sorted name-to-number table: names keep the number of their insertion position, a separate
// index keeps them in name order (exact UTF-16 comparison) for binary search. It holds every
// script type's member names, the names of global spaces, and is the base of stack namespaces.
// A small table puts each name in its index place at once; a large one lets new names wait at the
// index's end and sorts them in at the next look-up, so that filling a space of thousands of names
// moves the index once instead of once per name. Either way the index ends in the same order.
// Objects of this class live in the script heap.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "foundation/object/obj_array.h"
#include "foundation/object/ptr_array.h"
#include "foundation/text/wide_string.h"

class TZKFileObject;

class VQSStrTagArray : public VObjArray<VWideString> {
    TZK_DECLARE_CLASS(VQSStrTagArray, VObjArray<VWideString>)
public:
    VQSStrTagArray() = default;
    ~VQSStrTagArray() override;

    // Takes ownership of the name (null allowed: numbered but never found); returns its number,
    // the entry count before the call. A name equal to existing ones is indexed after them.
    std::int32_t AddTag(VWideString* name);
    // The number of an entry with exactly this name, or -1.
    std::int32_t FindTag(const char16_t* text) const;
    // The name of entry number n, or null.
    const VWideString* GetTag(std::int32_t number) const { return GetAt(number); }
    // Deletes every name (last first) and empties both arrays.
    void RemoveAll();
    // Empties both arrays, keeping their storage for the entries that follow; the names go onto
    // the pile, the last one first, while it holds fewer than the limit, and are deleted beyond.
    void HandNamesTo(VObjArray<VWideString>* pile, std::int32_t limit);
    // The table record: int32 count, then per entry int32 length and the UTF-16 units. Write
    // gives 0. Read appends the entries and gives 0, also when the record ends early (before a
    // count or a length); a negative length or text the file does not hold ends it with 1.
    std::int32_t Write(TZKFileObject* file) const;
    std::int32_t Read(TZKFileObject* file);

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* address) noexcept;

private:
    // Sorts the waiting names into the index; look-ups of one table from several threads may race
    // here, so it works under a lock.
    void OrderWaitingNames() const;

    // Entry numbers: the first `ordered_` in name order (equal names by number), then the names
    // waiting for their place, by number.
    mutable VPtrArray index_;
    mutable std::atomic<std::int32_t> ordered_{0};
};
