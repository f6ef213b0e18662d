/*
 * Both ways of opening use the same read and share flags.
 */
#include "script/objects/frame/object_source.h"

#include <memory>

#include "foundation/file/raw_file.h"
#include "foundation/text/narrow_string.h"
#include "script/runtime/vm/qs_context.h"

TZKFileObject* OpenObjectSource(const char16_t* path, VQSContext* context) {
    constexpr std::uint32_t kFlags = kFileRead | kFileShareRead;
    if (context != nullptr) return context->OpenFile(path, kFlags);
    // The unique_ptr deletes the file object when Open fails; release hands it over only once it
    // is open.
    auto file = std::make_unique<VRawFile>();
    if (file->Open(VString::VStringFromWideText(path, -1).GetText(), kFlags) != 0) return nullptr;
    return file.release();
}
