// The context's list of child script threads, changed and walked under the global lock. The
// links live in the thread objects.
#include "script/runtime/threads/script_thread.h"
#include "script/runtime/values/qurello_script.h"
#include "script/runtime/vm/qs_context.h"

void VQSContext::AddThread(VQSThread* thread) {
    VQSGlobalLock lock;
    if (thread->parent_ != nullptr) thread->parent_->RemoveThread(thread);
    thread->parent_ = this;
    thread->previous_ = nullptr;
    thread->next_ = firstThread_;
    if (firstThread_ != nullptr) firstThread_->previous_ = thread;
    firstThread_ = thread;
}

void VQSContext::RemoveThread(VQSThread* thread) {
    VQSGlobalLock lock;
    if (thread->parent_ != this) return;
    if (thread->previous_ != nullptr) {
        thread->previous_->next_ = thread->next_;
    } else {
        firstThread_ = thread->next_;
    }
    if (thread->next_ != nullptr) thread->next_->previous_ = thread->previous_;
    thread->previous_ = nullptr;
    thread->next_ = nullptr;
    thread->parent_ = nullptr;
}
