// Dumps written through a File: one value's dump text or the whole context's, built while the
// context's script threads are suspended.
#include "foundation/stream/stream_buffer.h"
#include "script/objects/system/file/qs_file.h"
#include "script/runtime/vm/qs_context.h"

namespace {

// Suspends the context's script threads for a scope.
class SuspendedThreads {
public:
    explicit SuspendedThreads(VQSContext* context) : context_(context) { context_->SuspendThreads(); }
    ~SuspendedThreads() { context_->ResumeThreads(); }
    SuspendedThreads(const SuspendedThreads&) = delete;
    SuspendedThreads& operator=(const SuspendedThreads&) = delete;

private:
    VQSContext* context_;
};

}  // namespace

std::int32_t VQSFile::WriteObjectDump(VQSObject* value, VQSContext* context) {
    if (!CanWrite() || context == nullptr || context->GetImage() == nullptr || value == nullptr) return 1;
    SuspendedThreads suspended(context);
    value->LinkElements();
    VStreamBuffer queue;
    value->DumpObject(&queue, 0, context);
    return queue.WriteToFile(current_) == 0 ? 0 : 1;
}

std::int32_t VQSFile::WriteContextDump(VQSContext* context) {
    if (!CanWrite() || context == nullptr || context->GetImage() == nullptr) return 1;
    SuspendedThreads suspended(context);
    VStreamBuffer queue;
    context->DumpContext(&queue);
    return queue.WriteToFile(current_) == 0 ? 0 : 1;
}
