/*
 * Answers questions about directory entries and changes them, by narrow path. Each public function
 * first has ResolvePath find the disk path and then makes its system calls on that; names read
 * from the disk go back through Utf8ToAnsi. Failure is reported as false or kMissing, without a
 * reason.
 */
#include "platform/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/codepage.h"
#include "platform/path.h"

namespace platform {

namespace {

// Folds only ASCII letters, to upper case, so "_" (0x5F) sorts after every letter. A name that is
// the beginning of another comes first.
int CompareNoCase(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameEntry(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    // Device and inode together identify an entry, and lstat compares links themselves, not what
    // they point to. A target that does not exist yet gives false.
    return lstat(a.c_str(), &sa) == 0 && lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

PathKind GetPathKind(const char* path) {
    std::string disk;
    struct stat st;
    // stat follows links, so a link to nothing is kMissing. Whatever exists and is no directory, a
    // device or pipe included, counts as kFile.
    if (!ResolvePath(path, false, &disk) || stat(disk.c_str(), &st) != 0) return PathKind::kMissing;
    return S_ISDIR(st.st_mode) ? PathKind::kDirectory : PathKind::kFile;
}

bool IsSymbolicLink(const char* path) {
    std::string disk;
    struct stat st;
    return ResolvePath(path, true, &disk) && lstat(disk.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool CreateDirectory(const char* path) {
    std::string disk;
    return ResolvePath(path, true, &disk) && mkdir(disk.c_str(), 0777) == 0;
}

bool RemoveDirectory(const char* path) {
    std::string disk;
    return ResolvePath(path, false, &disk) && rmdir(disk.c_str()) == 0;
}

bool DeleteFile(const char* path) {
    std::string disk;
    struct stat st;
    // lstat looks at the link itself, so a link to a directory is removed as a link and not
    // refused as a directory.
    if (!ResolvePath(path, false, &disk) || lstat(disk.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    return unlink(disk.c_str()) == 0;
}

bool MakeExecutable(const char* path) {
    std::string disk;
    struct stat st;
    if (!ResolvePath(path, false, &disk) || stat(disk.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // Whoever may read may then also execute: the read bits 0440 of mode 0640 shift to 0110, which
    // makes 0750.
    const mode_t readable = st.st_mode & (S_IRUSR | S_IRGRP | S_IROTH);
    return chmod(disk.c_str(), (st.st_mode & 07777) | (readable >> 2)) == 0;
}

bool MoveFile(const char* from, const char* to, bool replaceExisting) {
    std::string source;
    std::string target;
    if (!ResolvePath(from, false, &source) || !ResolvePath(to, true, &target)) return false;
    // Matching without regard to case can lead the new name back to the source: moving "a.txt" to
    // "A.TXT" finds "a.txt", and the rename would change nothing.
    if (SameEntry(source, target)) {
        // Only the case of the name changes: the new name is taken as written.
        const std::string full = GetFullPath(to);
        target = target.substr(0, target.find_last_of('/') + 1) +
                 AnsiToUtf8(full.substr(full.find_last_of('/') + 1));
    }
    if (replaceExisting) return rename(source.c_str(), target.c_str()) == 0;
    // The kernel refuses an existing target in the same step as the rename. Only an answer that
    // the flag or the call is not supported goes on to the check below.
    if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system that cannot refuse by itself.
    struct stat st;
    if (lstat(target.c_str(), &st) == 0) return false;
    return rename(source.c_str(), target.c_str()) == 0;
}

bool ListDirectory(const char* path, std::vector<DirectoryEntry>* entries) {
    std::string disk;
    if (!ResolvePath(path, false, &disk)) return false;
    DIR* dir = opendir(disk.c_str());
    if (dir == nullptr) return false;
    // Cleared only once the directory is open, so a failed call leaves the caller's list as it
    // was.
    entries->clear();
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        // The first call follows links, so a link to a directory is listed as a directory. A link
        // to nothing is found by the second call and listed as a file.
        if (fstatat(dirFd, entry->d_name, &st, 0) != 0 &&
            fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;  // gone meanwhile
        }
        const bool isDirectory = S_ISDIR(st.st_mode);
        entries->push_back(
            {Utf8ToAnsi(name), isDirectory, isDirectory ? 0 : static_cast<std::uint64_t>(st.st_size)});
    }
    closedir(dir);
    std::sort(entries->begin(), entries->end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
        const int c = CompareNoCase(a.name, b.name);
        // Names that differ only in case are ordered by their bytes, so the result does not depend
        // on the order of readdir.
        return c != 0 ? c < 0 : a.name < b.name;
    });
    return true;
}

}  // namespace platform
