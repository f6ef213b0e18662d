/*
 * Hands a writer callback a scratch file and moves the result into place, passing the callback's
 * own error through unchanged.
 */
#include "graphics/image/replace_file.h"

#include "foundation/file/raw_file.h"
#include "foundation/text/narrow_string.h"
#include "platform/directory.h"

TZKError ReplaceFileWith(const char* path, const std::function<TZKError(TZKFileObject*)>& write) {
    if (path == nullptr || *path == '\0') return MakeErrorCode(kErrorCodeGeneral);
    VString temporary(path);
    // "a.jvk" becomes "a.jvk.saving" in the same directory, so the move stays on one volume.
    temporary.AppendText(".saving");
    TZKError result = nullptr;
    {
        // The inner scope destroys the file object before the move or deletion below.
        VRawFile file;
        if (file.Open(temporary.GetText(), kFileCreate | kFileRead | kFileWrite) != 0)
            return MakeErrorCode(kErrorCodeGeneral);
        result = write(&file);
    }
    if (result == nullptr && !platform::MoveFile(temporary.GetText(), path, true))
        result = MakeErrorCode(kErrorCodeGeneral);
    if (result != nullptr) platform::DeleteFile(temporary.GetText());
    return result;
}
