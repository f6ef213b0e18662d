#include "platform/system_folders.h"

#include <cstdlib>

#include "platform/codepage.h"

namespace platform {

namespace {

std::string WithoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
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
    if (data != nullptr && data[0] == '/') return Utf8ToAnsi(WithoutTrailingSeparator(data));
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return std::string();
    std::string base = WithoutTrailingSeparator(home);
    if (base == "/") base.clear();
    return Utf8ToAnsi(base + "/.local/share");
}

}  // namespace platform
