/*
 * Makes a value object through the context, fills it and hands it to PushObject, which is called
 * once per result even when the object is null.
 */
#include "script/runtime/qs_result_values.h"

#include "script/runtime/qs_context.h"
#include "script/runtime/qs_integer.h"
#include "script/runtime/qs_string.h"

void PushIntegerResult(VQSContext* context, std::int64_t value) {
    auto* integer = static_cast<VQSInteger*>(context->AllocateObject(kQSTypeInteger));
    if (integer != nullptr) {
        integer->SetMask(VQSInteger::kFullMask);
        integer->SetValue(value);
    }
    context->PushObject(integer);
}

void PushStringResult(VQSContext* context, const char16_t* text) {
    auto* string = static_cast<VQSString*>(context->AllocateObject(kQSTypeString));
    // A failed text copy frees the new string, so null is pushed instead.
    if (string != nullptr && !string->GetText().AssignText(text)) {
        context->FreeObject(string);
        string = nullptr;
    }
    context->PushObject(string);
}
