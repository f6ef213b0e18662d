#include "platform/system_folders.h"

#include <cstdlib>

#include "platform/codepage.h"
#include "platform/path.h"

namespace platform {

namespace {

// The folder as a narrow path without trailing separators; the root keeps its own.
std::string NarrowFolder(const char* folder) {
    std::string path = Utf8ToAnsi(folder);
    while (path.size() > 1 && EndsWithPathSeparator(path.c_str())) path.pop_back();
    return path;
}

}  // namespace

std::string GetSystemDirectory() {
    return "/usr/lib";
}

std::string GetSystemDrive() {
    return "/";
}

std::string GetUserDataDirectory() {
    // A relative XDG_DATA_HOME is invalid by the base-directory rules and is ignored.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') return NarrowFolder(data);
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return std::string();
    std::string base = NarrowFolder(home);
    if (base == "/") base.clear();
    return base + "/.local/share";
}

}  // namespace platform
