// The built-in values that a type code names: Reference, Array, Hash, Integer, Real and String.
// The compiler's prototypes, the context's pools and both value records make them here.
#pragma once
#include <cstdint>

#include "script/runtime/values/qs_types.h"

class VQSObject;

// Reference to String.
constexpr bool IsQSValueType(std::int32_t type) {
    return type >= kQSTypeReference && type <= kQSTypeString;
}
// A new value of the type in the state of a fresh one (an Integer of full width, a Hash without a
// default element); null for another type code or when memory runs out.
VQSObject* NewQSValue(std::int32_t type);
