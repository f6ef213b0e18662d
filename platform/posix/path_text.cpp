// The text of narrow paths: separators, roots and drives, read without asking the disk.
#include <cstring>

#include "platform/codepage.h"
#include "platform/path.h"

namespace platform {

bool EndsWithPathSeparator(const char* path) {
    if (path == nullptr) return false;
    bool separator = false;
    for (const char* p = path; *p != '\0'; ++p) {
        if (IsAnsiLeadByte(static_cast<unsigned char>(*p)) && p[1] != '\0') {
            separator = false;
            ++p;
        } else {
            separator = IsPathSeparator(*p);
        }
    }
    return separator;
}

bool EndsWithPathSeparator(const char16_t* path) {
    if (path == nullptr || path[0] == u'\0') return false;
    return IsPathSeparator(path[std::char_traits<char16_t>::length(path) - 1]);
}

std::string WithoutTrailingSeparator(const char* path) {
    std::string text = path != nullptr ? path : "";
    if (text.size() > 1 && EndsWithPathSeparator(text.c_str())) text.pop_back();
    return text;
}

bool HasDriveLetter(const char* path) {
    if (path == nullptr) return false;
    const char c = path[0];
    return ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && path[1] == ':';
}

bool IsAbsolutePath(const char* path) {
    if (path == nullptr) return false;
    // ":" (0x3A) is never the trail byte of a double-byte character.
    return IsPathSeparator(path[0]) || std::strchr(path, ':') != nullptr;
}

}  // namespace platform
