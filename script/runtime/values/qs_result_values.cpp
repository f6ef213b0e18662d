#include "script/runtime/values/qs_result_values.h"

#include "script/runtime/vm/qs_context.h"

void PushIntegerResult(VQSContext* context, std::int64_t value) {
    context->PushObject(context->NewIntegerValue(value));
}

void PushStringResult(VQSContext* context, const char16_t* text) {
    context->PushObject(context->NewStringValue(text));
}
