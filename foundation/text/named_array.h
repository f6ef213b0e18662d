// Name-sorted owning arrays: entries {VWideString name, owned value} in the order of
// VWideString::Compare (exact UTF-16 units, so names that differ only in case differ), found by
// halving. Probes are names or NUL-terminated UTF-16 texts.
#pragma once

#include "foundation/object/sorted_array.h"
#include "foundation/text/wide_string.h"

struct VWideStringOrder {
    static int Compare(const VWideString& a, const VWideString& b) { return a.Compare(b.GetData()); }
    static int Compare(const char16_t* a, const VWideString& b) { return -b.Compare(a); }
    static bool Copy(VWideString& to, const VWideString& from) { return to.Assign(from); }
};

template <typename Value>
using VNamedArray = VSortedArray<VWideString, Value, VWideStringOrder>;

// The attributes of a description node: {name, owned object}.
using VDescriptionAttributeArray = VNamedArray<TZKObject>;
