/*
 * Builds each string on the heap, then deletes it if copying or adding fails.
 */
#include "foundation/text/string_array.h"

std::int32_t VStringArray::AddText(const char* text) {
    auto* string = new VString;
    if (string == nullptr) return -1;
    const std::int32_t index = string->AssignText(text) ? Add(string) : -1;
    if (index < 0) delete string;
    return index;
}
