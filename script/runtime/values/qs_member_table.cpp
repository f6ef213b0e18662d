/*
 * Looks a member name up in a type's table; a missing table gives -1 and the message, like an
 * unknown name.
 */
#include "script/runtime/values/qs_member_table.h"

#include "script/runtime/values/qs_str_tag_array.h"

TZKError FindMemberFunction(const VQSStrTagArray* table, std::int32_t* number, const char16_t* name,
                            TZKError unknownMessage) {
    const std::int32_t found = table != nullptr ? table->FindTag(name) : -1;
    *number = found;
    return found >= 0 ? nullptr : unknownMessage;
}
