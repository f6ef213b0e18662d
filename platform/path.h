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

// "\" and "/" both separate the components of a path, narrow or wide.
template <typename Char>
constexpr bool IsPathSeparator(Char c) {
    return c == Char('\\') || c == Char('/');
}

// Whether the path ends in a separator. In a narrow path the trail byte of a double-byte character
// may be 0x5C, the code of "\"; it belongs to its character and separates nothing.
bool EndsWithPathSeparator(const char* path);
bool EndsWithPathSeparator(const char16_t* path);

// The narrow path without one trailing separator; a root of a single separator keeps it.
std::string WithoutTrailingSeparator(const char* path);

// Whether the narrow path begins with a drive letter and ":" ("C:"), a drive that does not exist
// here.
bool HasDriveLetter(const char* path);

// Whether a narrow name stands on its own instead of below the directory it is given to: it starts
// at a root (a separator) or holds ":" (a drive, or a scheme such as "http:").
bool IsAbsolutePath(const char* path);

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
