// The values that the executable image keeps in its name-sorted tables: a cell holding a
// function's entry address, and lists of code positions (signed 32-bit numbers stored in the
// slots of a VPtrArray, as the initialiser and secondary entry lists hold their addresses).
#pragma once
#include <cstdint>

#include "foundation/object/object.h"
#include "foundation/object/ptr_array.h"
#include "script/runtime/values/qs_tag_entry.h"

class VQSAddressCell : public TZKObject {
    TZK_DECLARE_CLASS(VQSAddressCell, TZKObject)
public:
    explicit VQSAddressCell(std::int32_t address) : address_(address) {}

    // Stays valid as long as the cell: callers keep it to jump to the function later.
    std::int32_t* GetAddress() { return &address_; }

private:
    std::int32_t address_;
};

inline std::int32_t GetListNumber(const VPtrArray& list, std::int32_t index) {
    return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(list.GetAt(index)));
}

// False when the list cannot grow.
inline bool AddListNumber(VPtrArray& list, std::int32_t number) {
    return list.Add(reinterpret_cast<void*>(static_cast<std::intptr_t>(number))) >= 0;
}

// The position list of an entry of the unresolved or constant-string references: every such
// entry is made with its list.
inline VPtrArray* GetPositions(const VQSTagEntry& entry) {
    return static_cast<VPtrArray*>(entry.GetValue());
}
