/*
 * Each helper gets its value from the context and pushes it at once, returning nothing to the
 * handler.
 */
#include "script/runtime/values/qs_result_values.h"

#include "script/runtime/values/qs_value_services.h"

void PushIntegerResult(VQSValueServices* context, std::int64_t value) {
    context->PushObject(context->NewIntegerValue(value));
}

void PushStringResult(VQSValueServices* context, const char16_t* text) {
    context->PushObject(context->NewStringValue(text));
}
