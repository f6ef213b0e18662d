/*
 * The dump is first composed in memory and then written to the file, with the script threads
 * suspended until the write has ended, whether or not it succeeded.
 */
#include "script/runtime/vm/context_dump_writer.h"

#include "foundation/stream/file_object.h"
#include "foundation/stream/stream_buffer.h"
#include "script/runtime/vm/qs_context.h"

std::int32_t WriteContextDump(VQSContext* context, TZKFileObject* file) {
    if (file == nullptr || (file->GetAttributes() & kFileWrite) == 0) return 1;
    VStreamBuffer dump;
    context->SuspendThreads();
    context->DumpContext(&dump);
    const std::int32_t result = dump.WriteToFile(file);
    context->ResumeThreads();
    return result;
}
