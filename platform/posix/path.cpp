/*
 * Turns narrow paths into names on disk and back. Split cuts the text into components; ResolvePath
 * converts these to UTF-8 and matches them against the disk, first as spelled and then without
 * regard to ASCII case, while GetFullPath works on the text alone, starting from the current
 * directory. SetCurrentDirectory goes through ResolvePath, and GetCurrentDirectory converts the
 * system's answer back to the narrow code page.
 */
#include "platform/path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/codepage.h"

namespace platform {

namespace {

// A narrow path cut into its components, with "." and ".." taken away by the text. A trail byte
// that looks like "\" belongs to its double-byte character and never separates.
struct SplitPath {
    bool absolute = false;
    bool trailingSeparator = false;
    std::vector<std::string> components;
};

// "a/./b/../c/" gives a and c with a trailing separator; "../x/../../y" becomes "../../y", as a
// relative path may climb above its start, while in "/../y" the ".." is dropped at the root.
SplitPath Split(const char* path) {
    SplitPath split;
    split.absolute = IsPathSeparator(path[0]);
    std::string component;
    auto finish = [&] {
        if (component.empty() || component == ".") {
        } else if (component != "..") {
            split.components.push_back(component);
        } else if (!split.components.empty() && split.components.back() != "..") {
            split.components.pop_back();
        } else if (!split.absolute) {
            split.components.push_back(component);  // above a relative start: kept
        }
        component.clear();
    };
    bool endsWithSeparator = false;
    for (const char* p = path; *p != '\0'; ++p) {
        endsWithSeparator = false;
        if (IsAnsiLeadByte(static_cast<unsigned char>(*p)) && p[1] != '\0') {
            component += p[0];
            component += p[1];
            ++p;
        } else if (IsPathSeparator(*p)) {
            finish();
            endsWithSeparator = true;
        } else {
            component += *p;
        }
    }
    finish();
    split.trailingSeparator = endsWithSeparator && !split.components.empty();
    return split;
}

std::string Append(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    if (directory.back() == '/') return directory + name;
    return directory + '/' + name;
}

// Uses lstat, so a symbolic link counts as an entry even when its target is missing.
bool EntryExists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

bool EqualNoCase(const char* a, const std::string& b) {
    std::size_t i = 0;
    for (; a[i] != '\0' && i < b.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return a[i] == '\0' && i == b.size();
}

// The entry of the directory whose name equals the name but for ASCII case; the first in byte
// order when there are several, so that the choice does not depend on the directory's order.
bool FindNoCase(const std::string& directory, const std::string& name, std::string* match) {
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) return false;
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        if (!EqualNoCase(entry->d_name, name)) continue;
        if (!found || *match > entry->d_name) *match = entry->d_name;
        found = true;
    }
    closedir(dir);
    return found;
}

}  // namespace

// Writes the path only on success. With forCreate the last component may be missing and is kept as
// spelled; a missing directory before it still fails. Drive letters are refused.
bool ResolvePath(const char* path, bool forCreate, std::string* diskPath) {
    if (path == nullptr || path[0] == '\0' || HasDriveLetter(path)) return false;
    const SplitPath split = Split(path);
    std::vector<std::string> names;
    names.reserve(split.components.size());
    for (const std::string& c : split.components) names.push_back(AnsiToUtf8(c));

    std::string exact = split.absolute ? "/" : "";
    for (const std::string& name : names) exact = Append(exact, name);
    std::string resolved;
    struct stat st;
    // One stat settles a path spelled exactly; only a miss costs the walk, which reads directories
    // where the case differs.
    if (stat(exact.empty() ? "." : exact.c_str(), &st) == 0) {
        resolved = exact;
    } else {
        resolved = split.absolute ? "/" : "";
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string candidate = Append(resolved, names[i]);
            std::string match;
            // An exact entry wins over one that differs in case.
            if (names[i] == ".." || EntryExists(candidate)) {
                resolved = candidate;
            } else if (FindNoCase(resolved, names[i], &match)) {
                resolved = Append(resolved, match);
            } else if (forCreate && i + 1 == names.size()) {
                resolved = candidate;
            } else {
                return false;
            }
        }
    }
    // Nothing is left of "a/..", say, which stands for the current directory.
    if (resolved.empty()) resolved = ".";
    if (split.trailingSeparator) resolved += '/';
    *diskPath = resolved;
    return true;
}

// Nothing needs to exist, and case stays as given: "../x" in /srv/a gives "/srv/x". A path with a
// drive letter comes back unchanged.
std::string GetFullPath(const char* path) {
    if (path == nullptr) return std::string();
    if (HasDriveLetter(path)) return path;
    std::string combined = IsPathSeparator(path[0]) ? std::string() : GetCurrentDirectory() + '/';
    combined += path;
    const SplitPath split = Split(combined.c_str());
    std::string full;
    for (const std::string& c : split.components) full += '/' + c;
    // The root has no components and still needs its "/".
    if (full.empty() || split.trailingSeparator) full += '/';
    return full;
}

std::string GetCurrentDirectory() {
    std::vector<char> buffer(1024);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        // Only a buffer that is too small is worth another try, with twice the room; other errors
        // give an empty string.
        if (errno != ERANGE) return std::string();
        buffer.resize(buffer.size() * 2);
    }
    return Utf8ToAnsi(buffer.data());
}

bool SetCurrentDirectory(const char* path) {
    std::string disk;
    return ResolvePath(path, false, &disk) && chdir(disk.c_str()) == 0;
}

}  // namespace platform
