// Member-function dispatch by name: each script type has a sorted name table (made at run-time
// start-up from the type's static name list) and a handler table in the order of that list.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/core/error.h"

class VQSValueServices;
class VQSElementArray;
class VQSStrTagArray;

// A type's handlers take the services that a value operation was given; a script class of the
// machine's own layers may take the context instead.
template <typename T, typename Context = VQSValueServices>
using VQSMemberHandler = TZKError (T::*)(Context* context, VQSElementArray* arguments);

// Writes the member's number (-1 when unknown) and returns null, or the type's message.
TZKError FindMemberFunction(const VQSStrTagArray* table, std::int32_t* number, const char16_t* name,
                            TZKError unknownMessage);

// Calls the handler of that number, or returns the type's message for an invalid number.
template <typename T, typename Context, std::size_t N>
TZKError CallMemberHandler(T* self, const VQSMemberHandler<T, Context> (&handlers)[N], Context* context,
                           std::int32_t number, VQSElementArray* arguments, TZKError invalidMessage) {
    if (number < 0 || static_cast<std::size_t>(number) >= N) return invalidMessage;
    const VQSMemberHandler<T, Context> handler = handlers[number];
    return (self->*handler)(context, arguments);
}
