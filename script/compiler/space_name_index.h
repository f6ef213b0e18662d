// A hash index over the names of an image's variable space (its globals or its data objects), so
// that a name in an expression or a new declaration is found in constant time instead of by a
// binary search of text comparisons in a table of many thousand names. The index keeps entry
// numbers only, and compares with the table's own names: it copies no name. It catches up with the
// names appended to the table since its last look; a table that shrank or changed its names, or
// one that holds a name twice, is searched by the table itself until the index is made anew.
#pragma once
#include <cstdint>
#include <vector>

#include "script/runtime/values/qs_str_tag_array.h"

class SpaceNameIndex {
public:
    // The number of the entry with exactly this name in the table, or -1: what the table's own
    // FindTag answers.
    std::int32_t Find(const VQSStrTagArray& names, const char16_t* name);
    // Forgets every name, for a new compilation.
    void Clear();

private:
    struct Slot {
        std::uint32_t hash = 0;
        std::int32_t number = -1;  // -1: empty
    };

    // Names compare as the table compares them: up to their first NUL.
    static std::uint32_t HashOf(const char16_t* name);
    // Indexes the names appended since the last look; false when the table cannot be indexed.
    bool CatchUp(const VQSStrTagArray& names);
    // Files the entry; false when the table holds its name twice.
    bool Insert(const VQSStrTagArray& names, std::int32_t number, std::uint32_t hash);
    // The slot of the name, or of the empty place where it would go.
    std::size_t Probe(const VQSStrTagArray& names, const char16_t* name, std::uint32_t hash,
                      bool* stale) const;

    const VQSStrTagArray* table_ = nullptr;
    std::int32_t indexed_ = 0;  // entries of the table indexed so far
    bool repeated_ = false;     // a name came twice: the table's search decides
    std::vector<Slot> slots_;   // open addressing, a power of two in size, at most half full
    std::size_t used_ = 0;
};
