// Member-function dispatch by name: each script type has a sorted name table (made at run-time
// start-up from the type's static name list) and a handler table in the order of that list.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/core/error.h"

class VQSContext;
class VQSElementArray;
class VQSStrTagArray;

template <typename T>
using VQSMemberHandler = TZKError (T::*)(VQSContext* context, VQSElementArray* arguments);

// Writes the member's number (-1 when unknown) and returns null, or the type's message.
TZKError FindMemberFunction(const VQSStrTagArray* table, std::int32_t* number, const char16_t* name,
                            TZKError unknownMessage);

// Calls the handler of that number, or returns the type's message for an invalid number.
template <typename T, std::size_t N>
TZKError CallMemberHandler(T* self, const VQSMemberHandler<T> (&handlers)[N], VQSContext* context,
                           std::int32_t number, VQSElementArray* arguments, TZKError invalidMessage) {
    if (number < 0 || static_cast<std::size_t>(number) >= N) return invalidMessage;
    const VQSMemberHandler<T> handler = handlers[number];
    return (self->*handler)(context, arguments);
}
