// The File members that work on names in the save directory: Rename (or delete) and FindFile.
#include <vector>

#include "platform/directory.h"
#include "script/objects/system/file/qs_file.h"
#include "script/objects/system/file/save_directory_path.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/values/qs_element_array.h"
#include "script/runtime/values/qs_result_values.h"
#include "script/runtime/vm/qs_context.h"

namespace {

// The part of a narrow path after its last separator.
const char* NamePart(const VString& path) {
    // The result points into the path's own buffer, so the path must outlive it unchanged.
    // "save/a*.dat" gives "a*.dat", a path without separators gives itself, and one ending in a
    // separator gives an empty name.
    const char* text = path.GetText();
    const char* name = text;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') name = p + 1;
    }
    return name;
}

}  // namespace

// Argument errors are returned as a TZKError, while a failed file operation only shows in the
// pushed value: 0 for success, 1 for failure.
TZKError VQSFile::MemberRename(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = VQSContext::CheckArgumentCount(arguments, 2, 3)) return error;
    VWideString from;
    VWideString to;
    if (TZKError error = VQSContext::GetArgString(&from, arguments, 1, nullptr)) return error;
    if (TZKError error = VQSContext::GetArgString(&to, arguments, 2, nullptr)) return error;
    VString oldPath;
    VString newPath;
    // Each name must resolve before anything is touched on disk; one that does not gives 1.
    bool done = ResolveSaveDirectoryPath(context->GetEnvironment(), from, &oldPath);
    if (done && to.IsEmpty()) {
        // An empty new name asks for deletion, so it is tested before the new name is resolved.
        done = platform::DeleteFile(oldPath.GetText());
    } else if (done) {
        // An existing file is never replaced: a save cannot be lost to a rename.
        done = ResolveSaveDirectoryPath(context->GetEnvironment(), to, &newPath) &&
               platform::MoveFile(oldPath.GetText(), newPath.GetText(), false);
    }
    PushIntegerResult(context, done ? 0 : 1);
    return nullptr;
}

TZKError VQSFile::MemberFindFile(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = VQSContext::CheckArgumentCount(arguments, 2, 3)) return error;
    VQSArray* list = VQSArrayCast(VQSObject::GetRealObject(arguments->GetAt(1)));
    if (list == nullptr) return "Array オブジェクトが指定されていません。";
    VWideString pattern;
    if (TZKError error = VQSContext::GetArgString(&pattern, arguments, 2, nullptr)) return error;
    VString path;
    // The pattern is resolved like an ordinary name, its wildcards passing through as characters,
    // so it may name a subdirectory as well.
    if (ResolveSaveDirectoryPath(context->GetEnvironment(), pattern, &path)) {
        const char* name = NamePart(path);
        // The directory part keeps its separator: "save/a*.dat" splits into "save/" and "a*.dat".
        // With no separator it is empty and "." is listed instead.
        const VString directory =
            VString::VStringFromText(path.GetText(), static_cast<std::int32_t>(name - path.GetText()));
        std::vector<platform::DirectoryEntry> entries;
        if (platform::ListDirectory(directory.IsEmpty() ? "." : directory.GetText(), &entries)) {
            for (const platform::DirectoryEntry& entry : entries) {
                if (entry.isDirectory || !MatchFilePattern(name, entry.name.c_str())) continue;
                VWideString text;
                text.AssignNarrowText(entry.name.c_str());
                VQSObject* value = context->NewStringValue(text.GetText());
                if (value == nullptr) return kNoMemoryText;
                // Names are added without their directory, after whatever the Array already held.
                // If a later string cannot be made, those added so far remain.
                list->GetElements().Add(value);
            }
        }
    }
    // The result is 0 even when the pattern did not resolve or nothing matched; a script has to
    // look at the Array to see what was found.
    PushIntegerResult(context, 0);
    return nullptr;
}
