// Entries of the file system by narrow path (found as platform/path.h describes).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class PathKind { kMissing, kFile, kDirectory };

PathKind GetPathKind(const char* path);
// True when the entry itself (not what it leads to) is a symbolic link.
bool IsSymbolicLink(const char* path);

// False when the entry exists already or its parent is missing.
bool CreateDirectory(const char* path);
// Only an empty directory is removed.
bool RemoveDirectory(const char* path);
// Files only, never a directory.
bool DeleteFile(const char* path);
// Lets everyone who may read the file also run it (a program written by the packager).
bool MakeExecutable(const char* path);
// Renames or moves an entry; an existing target is replaced only when asked.
bool MoveFile(const char* from, const char* to, bool replaceExisting);

struct DirectoryEntry {
    std::string name;  // narrow; characters without a Shift-JIS code become "?"
    bool isDirectory;
    std::uint64_t size;  // 0 for directories
};
// The entries of a directory without "." and "..", ordered by name without regard to ASCII case.
bool ListDirectory(const char* path, std::vector<DirectoryEntry>* entries);

}  // namespace platform
