/*
 * Runs a script's "main" with the caller's arguments packed into one Array, then takes the result
 * from the context.
 */
#include "app/main_function.h"

#include "script/compiler/expression_text.h"
#include "script/runtime/image/execution_image.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/vm/qs_context.h"

TZKError CallMainFunction(VQSContext* context, VQSExecutionImage* image, VObjArray<VQSObject>* arguments,
                          VQSObject** result) {
    if (result != nullptr) *result = nullptr;
    const std::int32_t* main = image->FindFunction(u"main");
    if (main == nullptr) return nullptr;
    VObjArray<VQSObject> list;
    auto* array = new VQSArray();
    if (array == nullptr || list.Add(array) < 0) {
        delete array;
        return kNoMemoryMessage;
    }
    std::int32_t moved = 0;
    while (moved < arguments->GetCount() && array->GetElements().Add(arguments->GetAt(moved)) >= 0) ++moved;
    // Objects that reached the Array leave the caller's list, so none stays in both. If Add failed
    // midway, the rest remain there and main is not called.
    arguments->RemoveAt(0, moved);
    if (arguments->GetCount() != 0) return kNoMemoryMessage;
    const TZKError error = context->CallFunction(*main, &list);
    // The result is taken even after an error, and deleted when nobody asked for it.
    VQSObject* taken = context->TakeResult();
    if (result != nullptr)
        *result = taken;
    else
        delete taken;
    return error;
}
