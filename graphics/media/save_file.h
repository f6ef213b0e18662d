// Writing a file by path so that a failed or interrupted write never leaves the target half
// written: the data goes to a temporary file beside it, which then replaces the target.
#pragma once
#include <functional>

#include "foundation/stream/file_object.h"

// Runs `write` on the temporary file (0 for success); on success renames it over the path, else
// deletes it. 0, or 1 when the temporary file cannot be made or renamed, or `write`'s failure.
int SaveThroughTemporaryFile(const char* path, const std::function<int(TZKFileObject*)>& write);
