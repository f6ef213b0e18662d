// Names that scripts give to Rename and FindFile, confined to the save directory: unless the
// configuration accepts other directories, a name is taken relative to the save directory, with
// "\" and "/" both separating, "." dropped and ".." going up, and it is refused when it would
// leave the directory or when an entry on its way inside the directory is a symbolic link.
#pragma once
#include "foundation/text/narrow_string.h"
#include "foundation/text/wide_string.h"

class VQSEnvironment;

// The narrow path for the system call; false when the name is refused. Without an environment
// the name is used as it is.
bool ResolveSaveDirectoryPath(const VQSEnvironment* environment, const VWideString& name, VString* out);

// True when the file name matches the pattern of "*" (any run) and "?" (any one character),
// letters compared without regard to ASCII case.
bool MatchFilePattern(const char* pattern, const char* name);
