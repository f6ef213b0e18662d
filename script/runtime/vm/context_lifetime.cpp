// Making and destroying a context.
#include "foundation/heap/heap.h"
#include "platform/sync.h"
#include "script/runtime/vm/qs_context.h"
#include "script/runtime/vm/child_threads.h"

VQSContext::VQSContext() = default;

VQSContext::~VQSContext() {
    delete result_;
    result_ = nullptr;
    tzkHeapFree(nullptr, callbackBlock_, 0);
    callbackBlock_ = nullptr;
    // The children run on this context's image: they are stopped and detached before it goes.
    StopChildThreads(this);
    arguments_.RemoveAllElements();
    stack_.RemoveAll();
    // The pools, which the values own, go last.
}
