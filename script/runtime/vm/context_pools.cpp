// The argument array given back to the pools, and result delivery on the stack.

#include "script/runtime/vm/qs_context.h"

void VQSContext::ReleaseArguments() {
    VQSElementArray& arguments = *GetArguments();
    for (std::int32_t last = arguments.GetCount() - 1; last >= 0; last = arguments.GetCount() - 1) {
        VQSObject* argument = arguments.GetAt(last);
        arguments.RemoveAt(last);
        FreeObject(argument);
    }
}

std::int32_t VQSContext::PushObject(VQSObject* object) {
    if (stack_.Push(object) == nullptr) return 0;
    delete object;
    return 1;
}

VQSObject* VQSContext::PopObject() {
    return stack_.Pop();
}
