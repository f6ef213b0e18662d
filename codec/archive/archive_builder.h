// Building an archive from a file list: every file of the list is read from a source directory
// at its path in the list and stored with its encoding.
#pragma once

#include "codec/archive/jvkop_file_list.h"
#include "foundation/core/error.h"

// Builds the archive named by the list at `target`. A scrambled entry uses its item's password,
// else the key; there is no built-in key. Names must be single path components (no "..", "\",
// "/" or drive). The archive is written beside the target under a temporary name and replaces
// the target only when complete, so a failed build leaves the target as it was. Null on
// success, else the message (held in *message).
TZKError BuildArchive(const JVKOPFileList& list, const char* sourceDirectory, const char* target,
                      const char* key, VString* message);
