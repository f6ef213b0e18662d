// A hash index over the names of an image's variable space (its globals or its data objects), so
// that a name in an expression or a new declaration is found in constant time instead of by a
// binary search of text comparisons in a table of many thousand names. The index catches up with
// the names appended to the table since its last look; a table that shrank, or one that holds a
// name twice, is searched by the table itself.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "script/runtime/values/qs_str_tag_array.h"

class SpaceNameIndex {
public:
    // The number of the entry with exactly this name in the table, or -1: what the table's own
    // FindTag answers.
    std::int32_t Find(const VQSStrTagArray& names, const char16_t* name);
    // Forgets every name, for a new compilation.
    void Clear();

private:
    // Indexes the names appended since the last look; false when the table cannot be indexed.
    bool CatchUp(const VQSStrTagArray& names);

    const VQSStrTagArray* table_ = nullptr;
    std::int32_t indexed_ = 0;  // entries of the table indexed so far
    bool repeated_ = false;     // a name came twice: the table's search decides
    // Looked up by a view of the name: a search makes no copy.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view text) const {
            return std::hash<std::u16string_view>{}(text);
        }
    };
    std::unordered_map<std::u16string, std::int32_t, Hash, std::equal_to<>> numbers_;
};
