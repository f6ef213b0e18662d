#include "script/runtime/values/qs_value_factory.h"

#include <iterator>
#include <typeinfo>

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

struct ValueClass {
    VQSObject* (*make)();
    const std::type_info* type;
};

// In type code order from Reference.
const ValueClass kValueClasses[] = {
    {MakeValue<VQSReference>, &typeid(VQSReference)}, {MakeValue<VQSArray>, &typeid(VQSArray)},
    {MakeValue<VQSHash>, &typeid(VQSHash)},           {MakeValue<VQSInteger>, &typeid(VQSInteger)},
    {MakeValue<VQSReal>, &typeid(VQSReal)},           {MakeValue<VQSString>, &typeid(VQSString)},
};
static_assert(std::size(kValueClasses) == kQSTypeString - kQSTypeReference + 1);

}  // namespace

VQSObject* NewQSValue(std::int32_t type) {
    return IsQSValueType(type) ? kValueClasses[type - kQSTypeReference].make() : nullptr;
}

bool IsQSValueClass(const VQSObject& object, std::int32_t type) {
    return IsQSValueType(type) && typeid(object) == *kValueClasses[type - kQSTypeReference].type;
}
