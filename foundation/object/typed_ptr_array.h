// A non-owning pointer array of one element type: VPtrArray with typed access.
#pragma once
#include <cstdint>

#include "foundation/object/ptr_array.h"

// Narrows the pointers of VPtrArray to one element type by casting on the way out, so the casts
// hold as long as what is stored really points to Element; the array keeps no type of its own and
// deletes nothing here.
template <typename Element>
class VTypedPtrArray : public VPtrArray {
public:
    VTypedPtrArray() = default;

    Element* GetAt(std::int32_t index) const { return static_cast<Element*>(VPtrArray::GetAt(index)); }
    Element* GetFromTop(std::int32_t n) const { return static_cast<Element*>(VPtrArray::GetFromTop(n)); }
    bool SetAt(std::int32_t index, Element* element) { return VPtrArray::SetAt(index, element); }
    std::int32_t Add(Element* element) { return VPtrArray::Add(element); }
    bool InsertAt(std::int32_t index, Element* element) { return VPtrArray::InsertAt(index, element); }
    std::int32_t Find(const Element* element, std::int32_t start = 0) const {
        return VPtrArray::Find(element, start);
    }
};
