// Holding and resuming the context's child script threads (the list's links live in the thread
// objects, above the machine).
#include "script/runtime/vm/qs_context.h"
#include "script/runtime/vm/child_threads.h"

// The threads are asked to pause under the lock and waited for without it: a thread that needs
// the lock before it reaches its next instruction boundary still gets there.
void VQSContext::SuspendThreads() {
    SuspendChildThreads(this);
    WaitForPausedChildThreads(this);
}

void VQSContext::ResumeThreads() {
    ResumeChildThreads(this);
}
