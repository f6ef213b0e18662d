// Combining a base path with a name the way files are opened relative to other files. Both "\"
// and "/" separate; a ":" before the first separator marks a drive (C:) or a scheme.
#pragma once

#include "foundation/text/narrow_string.h"
#include "foundation/text/wide_string.h"

// The prefix up to and including the first ":" that comes before any separator; else empty.
VWideString GetPathDrivePart(const char16_t* path);

// An empty or null name gives the base; a name starting with a separator gives the base's drive
// part followed by the name; a name with a drive is taken as it is; any other name follows the
// base, with a "\" between them when the base is not empty and does not end with a separator.
VWideString CombineFilePath(const char16_t* base, const char16_t* name);
// The same for narrow text; double-byte characters are stepped over, so a trail byte equal to
// "\" is never taken for a separator.
VString MakePathFromBase(const char* base, const char* name);
