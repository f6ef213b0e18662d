/*
 * Hands the caller's function a new file named after the path plus `.part`, and touches the path
 * itself only in the final move.
 */
#include "graphics/media/save_file.h"

#include <string>

#include "foundation/file/raw_file.h"
#include "platform/directory.h"

int SaveThroughTemporaryFile(const char* path, const std::function<int(TZKFileObject*)>& write) {
    const std::string temporary = std::string(path) + ".part";
    VRawFile file;
    if (file.Open(temporary.c_str(), kFileCreate | kFileWrite) != 0) return 1;
    const int result = write(&file);
    // Closed before the move or the deletion, either of which can fail on an open file.
    file.Close();
    if (result == 0 && platform::MoveFile(temporary.c_str(), path, true)) return 0;
    platform::DeleteFile(temporary.c_str());
    return result != 0 ? result : 1;
}
