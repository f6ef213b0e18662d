// Writing a file whole or not at all: the contents go into a temporary file beside the target,
// which is renamed over the target only when everything was written.
#pragma once
#include <functional>

#include "foundation/core/error.h"
#include "foundation/stream/file_object.h"

// Calls write with the temporary file; on success renames it over the path, otherwise deletes it
// and leaves the target as it was. Null, write's error, or 1 when the file cannot be made or
// renamed.
TZKError ReplaceFileWith(const char* path, const std::function<TZKError(TZKFileObject*)>& write);
