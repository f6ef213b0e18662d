// Making and destroying a context.
#include "foundation/heap.h"
#include "platform/sync.h"
#include "script/runtime/qs_context.h"
#include "script/runtime/qurello_script.h"

VQSContext::VQSContext() = default;

VQSContext::~VQSContext() {
    delete result_;
    result_ = nullptr;
    tzkHeapFree(nullptr, callbackBlock_, 0);
    callbackBlock_ = nullptr;
    {
        // Script threads come with their own class; the threads outlive the context that started
        // them, so the list is only forgotten.
        VQSGlobalLock lock;
        firstThread_ = nullptr;
    }
    arguments_.RemoveAllElements();
    stack_.RemoveAll();
    for (Pool& pool : pools_) {
        for (std::int32_t slot = 0; slot < 8; ++slot) {
            if ((pool.mask >> slot & 1u) != 0) delete pool.slots[slot];
            pool.slots[slot] = nullptr;
        }
        pool.mask = 0;
    }
}
