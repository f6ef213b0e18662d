#include "foundation/file/file_path.h"

#include <cstdint>

#include "platform/codepage.h"
#include "platform/path.h"

namespace {

// Units of the character at p: 2 for a narrow double-byte character.
template <typename Char>
std::int32_t CharSize(const Char* p) {
    if constexpr (sizeof(Char) == 1) {
        if (platform::IsAnsiLeadByte(static_cast<unsigned char>(p[0])) && p[1] != '\0') return 2;
    }
    return 1;
}

// Length of the drive part: up to and including the first ":" before any separator; 0 if none.
template <typename Char>
std::int32_t DrivePartLength(const Char* path) {
    if (path == nullptr) return 0;
    for (std::int32_t i = 0; path[i] != Char(0); i += CharSize(path + i)) {
        if (platform::IsPathSeparator(path[i])) return 0;
        if (path[i] == Char(':')) return i + 1;
    }
    return 0;
}

VString Prefix(const char* text, std::int32_t length) {
    return VString::VStringFromText(text, length);
}
VWideString Prefix(const char16_t* text, std::int32_t length) {
    return VWideString::VWideStringWithLength(text, length);
}

// A path that memory could not hold in full comes back empty rather than cut short.
template <typename String, typename Char>
String Combine(const Char* base, const Char* name) {
    String result;
    bool complete = true;
    if (name == nullptr || name[0] == Char(0)) {
        complete = result.AssignText(base);
    } else if (platform::IsPathSeparator(name[0])) {
        result = Prefix(base, DrivePartLength(base));
        complete = result.AppendText(name);
    } else if (DrivePartLength(name) > 0) {
        complete = result.AssignText(name);
    } else {
        if (base != nullptr && base[0] != Char(0)) {
            complete = result.AssignText(base) &&
                       (platform::EndsWithPathSeparator(base) || result.AppendChar(Char('\\')));
        }
        complete = complete && result.AppendText(name);
    }
    return complete ? result : String();
}

}  // namespace

VWideString GetPathDrivePart(const char16_t* path) {
    return Prefix(path, DrivePartLength(path));
}

VWideString CombineFilePath(const char16_t* base, const char16_t* name) {
    return Combine<VWideString>(base, name);
}

VString MakePathFromBase(const char* base, const char* name) {
    return Combine<VString>(base, name);
}
