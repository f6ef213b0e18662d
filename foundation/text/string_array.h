// An owning array of narrow strings, deleted with the array.
#pragma once
#include <cstdint>

#include "foundation/text/narrow_string.h"
#include "foundation/object/obj_array.h"

class VStringArray : public VObjArray<VString> {
public:
    // Appends a new string holding a copy of the text; its index, or -1 (nothing added) when
    // memory cannot be obtained.
    std::int32_t AddText(const char* text);
};
