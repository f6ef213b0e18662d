// What the member handlers of every script class share: the argument count of a script's call
// and the Integer result.
#pragma once
#include <cstdint>

#include "foundation/core/error.h"

class VQSContext;
class VQSElementArray;

// The arguments of a member call hold the object at entry 0, then the script's own: the script
// gives `least` to `most` of them (exactly `least` when both are equal).
TZKError CheckMemberArguments(VQSElementArray* arguments, std::int32_t least, std::int32_t most);
// Pushes the member's Integer result: null.
TZKError PushIntegerMemberResult(VQSContext* context, std::int64_t value);
