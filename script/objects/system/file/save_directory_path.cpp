/*
 * Turns a name given by a script into a narrow path, and matches file names against patterns with
 * `*` and `?`. Without an environment the name is used as it stands; if other directories are
 * accepted it is joined to the save directory by CombineFilePath; otherwise it is rebuilt
 * component by component below that directory. In that last case leading directories are stripped
 * before "." and ".." are applied, so ".." is judged on what is left. A false result leaves the
 * output unwritten.
 */
#include "script/objects/system/file/save_directory_path.h"

#include <cctype>
#include <string>
#include <vector>

#include "foundation/file/file_path.h"
#include "platform/directory.h"
#include "script/runtime/environment/environment.h"

namespace {

bool IsSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

// The components of a relative name with "." dropped and ".." applied; false when ".." would go
// above the start.
bool NormaliseComponents(const VWideString& name, std::vector<std::u16string>* parts) {
    std::u16string part;
    const char16_t* text = name.GetText();
    // The loop runs one step past the end, where the terminator acts as a separator and flushes
    // the last component. "a/./b/../c" ends as "a" and "c".
    for (std::int32_t i = 0; i <= name.GetLength(); ++i) {
        const char16_t c = i < name.GetLength() ? text[i] : u'\0';
        if (c != u'\0' && !IsSeparator(c)) {
            part.push_back(c);
            continue;
        }
        if (part == u"..") {
            if (parts->empty()) return false;
            parts->pop_back();
        } else if (!part.empty() && part != u".") {
            parts->push_back(part);
        }
        part.clear();
    }
    return true;
}

// A name from the root or with a drive keeps only its last component.
VWideString StripLeadingDirectories(const VWideString& name) {
    const char16_t* text = name.GetText();
    const bool rooted = name.GetLength() > 0 && IsSeparator(text[0]);
    if (!rooted && name.Find(u":") < 0) return name;
    std::int32_t last = -1;
    for (std::int32_t i = 0; i < name.GetLength(); ++i) {
        if (IsSeparator(text[i])) last = i;
    }
    // A name ending in a separator leaves an empty string here, which the caller refuses for
    // having no components.
    return name.Middle(last + 1);
}

}  // namespace

bool ResolveSaveDirectoryPath(const VQSEnvironment* environment, const VWideString& name, VString* out) {
    if (environment == nullptr) {
        *out = VString::VStringFromWideText(name.GetText(), -1);
        return true;
    }
    VWideString directory;
    directory.AssignNarrowText(environment->GetSaveDirectory().GetText());
    if (environment->GetAcceptOtherDirectory()) {
        *out =
            VString::VStringFromWideText(CombineFilePath(directory.GetText(), name.GetText()).GetText(), -1);
        return true;
    }
    std::vector<std::u16string> parts;
    // Names such as "" or "a/.." leave no component and are refused, so the save directory itself
    // is never the result.
    if (!NormaliseComponents(StripLeadingDirectories(name), &parts) || parts.empty()) return false;
    VString path = VString::VStringFromWideText(directory.GetText(), -1);
    for (const std::u16string& part : parts) {
        if (!path.IsEmpty() && path.GetText()[path.GetLength() - 1] != '/' &&
            path.GetText()[path.GetLength() - 1] != '\\') {
            path.AppendChar('/');
        }
        path.Append(VString::VStringFromWideText(part.c_str(), static_cast<std::int32_t>(part.size())));
        // The test follows each appended component, so a link among the intermediate directories
        // is refused too, not just one at the end.
        if (platform::IsSymbolicLink(path.GetText())) return false;
    }
    *out = static_cast<VString&&>(path);
    return true;
}

bool MatchFilePattern(const char* pattern, const char* name) {
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != '\0') {
        if (*pattern == '*') {
            // Only the latest star is remembered, with the place in the name where its match
            // began; at first it matches nothing.
            star = pattern++;
            resume = name;
        } else if (*pattern != '\0' &&
                   (*pattern == '?' || std::tolower(static_cast<unsigned char>(*pattern)) ==
                                           std::tolower(static_cast<unsigned char>(*name)))) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            // On a mismatch the star takes one more character and matching restarts behind it:
            // "*b.x" against "abb.x" fails at the first "b" and succeeds from the second.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // Stars left over match nothing, so "save*" accepts "save", whereas "save?" does not.
    return *pattern == '\0';
}
