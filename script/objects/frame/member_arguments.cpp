/*
 * Shifts the script's own argument counts by one, for the object at entry 0, before the context
 * checks them.
 */
#include "script/objects/frame/member_arguments.h"

#include "script/runtime/values/qs_result_values.h"
#include "script/runtime/vm/qs_context.h"

TZKError CheckMemberArguments(VQSElementArray* arguments, std::int32_t least, std::int32_t most) {
    // 1 to 3 become 2 and 4; exactly 2 become 3 and 0.
    return VQSContext::CheckArgumentCount(arguments, least + 1, least == most ? 0 : most + 1);
}

TZKError PushIntegerMemberResult(VQSContext* context, std::int64_t value) {
    PushIntegerResult(context, value);
    return nullptr;
}
