// Narrow paths as scripts and configurations write them (Shift-JIS, "\" or "/" as separators) and
// the disk paths behind them (UTF-8, "/").
//
// "." and ".." are taken away by the text of the path, before the disk is asked. A component that
// does not exist under its exact name is matched without regard to ASCII case (the first match in
// byte order when several exist), so that names written for a case-insensitive file system are
// found. A path that begins with a drive letter and ":" names a drive that does not exist here.
#pragma once
#include <string>

namespace platform {

// The disk path of an existing entry; with forCreate, the last component may also be new (it is
// then taken as written, its directories being matched as usual). False when nothing fits.
bool ResolvePath(const char* path, bool forCreate, std::string* diskPath);

// The narrow path made absolute against the current directory, with "." and ".." taken away and
// "/" as the separator. A drive-letter path is returned as it is.
std::string GetFullPath(const char* path);

// The process's current directory as a narrow path ("/" separators, no trailing separator except
// for the root).
std::string GetCurrentDirectory();
bool SetCurrentDirectory(const char* path);

}  // namespace platform
