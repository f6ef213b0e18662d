// The base directory, the path variables with their $(NAME) expansion, the save directory, and the
// directories that a path leads through.
#include <cstring>
#include <string>

#include "platform/codepage.h"
#include "platform/directory.h"
#include "platform/path.h"
#include "platform/system_folders.h"
#include "script/runtime/environment/environment.h"

// Sets the directory against which LoadModule resolves relative names, the context it falls back
// on, and the built-in path variables. Separators are trimmed from the directories so that
// "$(CURRENT)\x" does not get two in a row.
void VQSEnvironment::SetBaseDirectory(const char* directory, VQSContext* context) {
    context_ = context;
    const std::string base = platform::WithoutTrailingSeparator(directory);
    baseDirectory_.AssignText(base.c_str());
    const auto set = [this](const char16_t* name, const std::string& value) {
        SetPathVariable(name, VWideString::VWideStringFromNarrowText(value.c_str(), -1).GetText());
    };
    set(u"CURRENT", base);
    set(u"SYSTEM", platform::WithoutTrailingSeparator(platform::GetSystemDirectory().c_str()));
    set(u"SYSDRV", platform::GetSystemDrive());
    // Without a user data folder APPDATA keeps whatever it was.
    const std::string data = platform::GetUserDataDirectory();
    if (!data.empty()) set(u"APPDATA", platform::WithoutTrailingSeparator(data.c_str()));
}

bool VQSEnvironment::SetPathVariable(const char16_t* name, const char16_t* value) {
    // A null value is stored as empty text. ExpandPath then replaces the reference with nothing,
    // whereas it leaves an unknown name as written.
    auto* copy = new VWideString(value != nullptr ? value : u"");
    if (copy == nullptr) return false;
    const VWideString key(name != nullptr ? name : u"");
    if (pathVariables_.InsertSorted(key, copy) < 0) {
        // The array takes over the copy only when the insertion succeeds.
        delete copy;
        return false;
    }
    return true;
}

const VWideString* VQSEnvironment::FindPathVariable(const char16_t* name) const {
    return pathVariables_.FindSorted(name != nullptr ? name : u"");
}

// Works in one pass: values are inserted as they are and not scanned again, so a "$(NAME)" inside
// a value stays literal. Null gives empty text.
VWideString VQSEnvironment::ExpandPath(const char16_t* text) const {
    VWideString result(u"");
    if (text == nullptr) return result;
    const std::int32_t length = static_cast<std::int32_t>(std::char_traits<char16_t>::length(text));
    // Everything before this index is already in the result; it moves only when a variable is
    // replaced.
    std::int32_t copied = 0;
    std::int32_t i = 0;
    while (i < length) {
        if (text[i] != u'$') {
            ++i;
            continue;
        }
        if (i + 1 >= length || text[i + 1] != u'(') {
            // Skipping both characters makes "$$(NAME)" stay literal, since its second dollar sign
            // is never examined.
            i += 2;  // the dollar sign and the character after it stay as they are
            continue;
        }
        // In "$(CURRENT)\a" the end is 9, the name has 7 characters and scanning resumes at 10.
        // Without a closing parenthesis the name runs to the end of the text and is still looked
        // up.
        std::int32_t end = i + 2;
        while (end < length && text[end] != u')') ++end;
        const VWideString name = VWideString::VWideStringWithLength(text + i + 2, end - i - 2);
        const std::int32_t next = end < length ? end + 1 : end;
        if (const VWideString* value = FindPathVariable(name.GetText())) {
            result.Append(VWideString::VWideStringWithLength(text + copied, i - copied));
            result.Append(*value);
            copied = next;
        }
        // After an unknown name only the scan moves on, so the reference is copied later with the
        // text around it.
        i = next;
    }
    // Counts from the copied index because the scan index can pass the length by one after a final
    // "$".
    result.Append(VWideString::VWideStringWithLength(text + copied, length - copied));
    return result;
}

void VQSEnvironment::SetSaveDirectory(const char* text) {
    saveDirectory_.AssignText(text != nullptr ? text : "");
}

// Makes the missing directories before each separator, outermost first, so a parent is tried
// before its child. The part after the last separator is taken as a file name and not made.
void VQSEnvironment::CreatePathDirectories(const char* path) {
    if (path == nullptr) return;
    const std::int32_t length = static_cast<std::int32_t>(std::strlen(path));
    // The drive, or the root's separator (or the first letter of a relative path), is never made.
    const char* colon = std::strchr(path, ':');
    // For "C:\a\b.txt" the start is 3, which skips the separator at 2; the one at 4 gives the
    // prefix "C:\a".
    const std::int32_t start = colon != nullptr ? static_cast<std::int32_t>(colon - path) + 2 : 1;
    for (std::int32_t i = 0; i < length; ++i) {
        // The second byte of a double-byte character can have the value of a backslash, so the
        // pair is skipped whole.
        if (platform::IsAnsiLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < length) {
            ++i;
            continue;
        }
        if (i < start || !platform::IsPathSeparator(path[i])) continue;
        const std::string prefix(path, static_cast<std::size_t>(i));
        if (platform::GetPathKind(prefix.c_str()) == platform::PathKind::kMissing) {
            platform::CreateDirectory(prefix.c_str());
        }
    }
}
