// `dravel --archive list.xml archive`: builds the archive that an XML file list names.
#pragma once

#include "foundation/core/error.h"
#include "foundation/text/narrow_string.h"

// The environment variable that holds the key of scrambled entries; a key is never taken from
// the command line, where other users could read it.
constexpr const char* kArchiveKeyVariable = "QURELLO_ARCHIVE_KEY";

// Builds the archive from the list, taking each file from the list's directory at its path in
// the list. Null, or the message (held in *errorText).
TZKError BuildArchiveFile(const char* listPath, const char* archivePath, VString* errorText);
