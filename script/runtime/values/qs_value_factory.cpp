/*
 * Makes a default-constructed value from a type code by calling the matching row of a function
 * table, one template instance per class.
 */
#include "script/runtime/values/qs_value_factory.h"

#include <iterator>

#include "script/runtime/values/qs_array.h"
#include "script/runtime/values/qs_hash.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_real.h"
#include "script/runtime/values/qs_reference.h"
#include "script/runtime/values/qs_string.h"

namespace {

template <typename Value>
VQSObject* MakeValue() {
    return new Value;
}

using MakeFunction = VQSObject* (*)();

// In type code order from Reference.
const MakeFunction kValueClasses[] = {
    MakeValue<VQSReference>, MakeValue<VQSArray>, MakeValue<VQSHash>,
    MakeValue<VQSInteger>,   MakeValue<VQSReal>,  MakeValue<VQSString>,
};
// Catches a missing or extra row (6 == 6 - 1 + 1), but not two swapped ones.
static_assert(std::size(kValueClasses) == kQSTypeString - kQSTypeReference + 1);

}  // namespace

VQSObject* NewQSValue(std::int32_t type) {
    // The range check guards the index; Integer, code 4, takes row 3.
    return IsQSValueType(type) ? kValueClasses[type - kQSTypeReference]() : nullptr;
}
