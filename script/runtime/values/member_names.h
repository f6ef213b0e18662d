// The member-name lists of the script types that the run time itself provides: the System
// functions, the values and the script threads. A member's number is its position in the list;
// each type's handler table follows the same order.
#pragma once
#include <cstdint>

// The null-terminated list of a row of VQSMemberTableRow, or null for the rows of later
// subsystems (they register theirs with VQurelloScript::RegisterMemberNames).
const char16_t* const* GetBuiltinMemberNames(std::int32_t row);
