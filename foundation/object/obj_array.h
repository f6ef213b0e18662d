// The owning pointer array: it deletes its elements, from the last to the first, when it is
// destroyed or told to. An element derived from TZKObject is deleted through its virtual
// destructor; a plain record is destroyed and returned to the global heap; a plain heap block
// (void) is returned alone. Null elements are skipped.
#pragma once
#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "foundation/object/global_record.h"
#include "foundation/object/object.h"
#include "foundation/object/typed_ptr_array.h"

template <typename Element>
void DeleteOwnedElement(Element* element) noexcept {
    if (element == nullptr) return;
    if constexpr (std::is_base_of_v<TZKObject, Element>) {
        delete element;
    } else if constexpr (std::is_void_v<Element>) {
        GlobalOperatorDelete(element);
    } else {
        DeleteGlobalRecord(element);
    }
}

template <typename Element>
class VObjArray : public VTypedPtrArray<Element> {
public:
    VObjArray() = default;
    ~VObjArray() override { DeleteAll(); }

    // Deletes every element from the last to the first, then empties the array. An element's
    // destructor may remove entries from this array: the walk goes on from the new last element.
    void DeleteAll() {
        for (std::int32_t i = this->GetCount() - 1; i >= 0; i = std::min(i - 1, this->GetCount() - 1)) {
            DeleteOwnedElement(this->GetAt(i));
        }
        this->RemoveAll();
    }

    // Deletes the elements [index, index + n) (clipped) from the last of them to the first, then
    // removes what is left of the range from the array.
    void DeleteRange(std::int32_t index, std::int32_t n) {
        if (index < 0 || n <= 0 || index >= this->GetCount()) return;
        std::int32_t end =
            static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{index} + n, this->GetCount()));
        std::int32_t size = this->GetCount();
        for (std::int32_t i = end - 1; i >= index; i = std::min(i - 1, size - 1)) {
            DeleteOwnedElement(this->GetAt(i));
            // Entries that a destructor removed were taken out of the range.
            if (this->GetCount() < size) {
                end -= size - this->GetCount();
                size = this->GetCount();
            }
        }
        if (end > index) this->RemoveAt(index, end - index);
    }
};
