#include "script/runtime/values/condition_test.h"

#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_string.h"

std::int32_t TestConditionValue(const VQSObject* value) {
    if (value == nullptr) return kConditionUnusable;
    switch (value->GetTypeTag()) {
        case kQSTypeInteger:
            return static_cast<const VQSInteger*>(value)->GetValue() != 0 ? kConditionTrue : kConditionFalse;
        case kQSTypeString:
            return static_cast<const VQSString*>(value)->GetText().IsEmpty() ? kConditionFalse
                                                                             : kConditionTrue;
        default:
            // A File answers by its end of stream once the script File object exists.
            return kConditionUnusable;
    }
}
