/*
 * Dumps a context into a buffer while its threads are suspended, then writes that buffer to the
 * file.
 */
#include "script/runtime/context_dump_writer.h"

#include "foundation/file_object.h"
#include "foundation/stream_buffer.h"
#include "script/runtime/qs_context.h"

std::int32_t WriteContextDump(VQSContext* context, TZKFileObject* file) {
    // Tested before SuspendThreads, so this early return has no threads to resume.
    if (file == nullptr || (file->GetAttributes() & kFileWrite) == 0) return 1;
    VStreamBuffer dump;
    context->SuspendThreads();
    context->DumpContext(&dump);
    const std::int32_t result = dump.WriteToFile(file);
    context->ResumeThreads();
    return result;
}
