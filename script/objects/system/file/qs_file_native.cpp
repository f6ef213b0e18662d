// The native interface "VQS_FILE_INTERFACE": entries for plug-in modules that forward to the
// File's own operations, the File found in the word before the table.
#include "foundation/core/text_compare.h"
#include "script/objects/system/file/file_interface.h"
#include "script/objects/system/file/qs_file.h"
#include "script/runtime/plugin/plugin_tables.h"
#include "script/runtime/vm/qs_context.h"

namespace {

// Entries recover their File through this, so a module must pass the table pointer that
// GetInterface gave it. The constant kEntries has no File stored in front of it and must not be
// passed here.
VQSFile* Self(VQS_FILE_INTERFACE* table) {
    return VQSNativeBlock::OwnerOf<VQSFile>(table);
}

VQSObject* Value(VQS_OBJECT* handle) {
    return GetTableOwner(handle);
}

// A null handle stays null instead of reaching GetTableContext. The File's own operations then
// decide what it means: reading a heading or a saved object, for instance, is refused without a
// context.
VQSContext* Context(VQS_CONTEXT_INTERFACE* handle) {
    return handle != nullptr ? GetTableContext(handle) : nullptr;
}

// A loaded value goes to the module, which owns it from now on; null when none was loaded.
template <typename Reader>
VQS_RESULT HandOver(Reader read, VQS_OBJECT** out) {
    VQSObject* loaded = nullptr;
    // On an error `*out` is not written, so the module's variable keeps its former value and must
    // not be released on that path.
    if (TZKError error = read(&loaded)) return error;
    *out = loaded != nullptr ? HandOverObject(loaded) : nullptr;
    return nullptr;
}

// The initialisers are positional: each lambda, having no capture, converts to the function
// pointer at the same place in VQS_FILE_INTERFACE. Modules call by position, so reordering entries
// or inserting one in the middle would send their calls to the wrong operation.
constexpr VQS_FILE_INTERFACE kEntries = {
    [](VQS_FILE_INTERFACE* self, const char16_t* path, uint32_t flags, VQS_CONTEXT_INTERFACE* context) {
        return Self(self)->OpenFile(path, flags, Context(context));
    },
    [](VQS_FILE_INTERFACE* self) { return Self(self)->CloseFile(); },
    [](VQS_FILE_INTERFACE* self, const char* name) { return Self(self)->SelectEncoding(name); },
    [](VQS_FILE_INTERFACE* self) { return Self(self)->GetEncodingName(); },
    [](VQS_FILE_INTERFACE* self) { return static_cast<uint32_t>(Self(self)->GetLength64()); },
    [](VQS_FILE_INTERFACE* self) { return static_cast<uint32_t>(Self(self)->GetPosition64()); },
    [](VQS_FILE_INTERFACE* self, int32_t offset, int32_t origin) {
        // As with the length and position entries, only the low 32 bits reach the module: a
        // position of 4294967301 arrives as 5.
        return static_cast<uint32_t>(Self(self)->Seek64(offset, origin));
    },
    [](VQS_FILE_INTERFACE* self) -> int32_t {
        TZKFileObject* file = Self(self)->GetCurrentFile();
        // A File with nothing open counts as being at its end, so a module's read loop stops. The
        // comparison is `>=` because a seek can leave the position beyond the length.
        return file == nullptr || file->GetPosition() >= file->GetLength() ? 1 : 0;
    },
    [](VQS_FILE_INTERFACE* self) { Self(self)->TruncateHere(); },
    [](VQS_FILE_INTERFACE* self, VQS_OBJECT* target) { return Self(self)->ReadTextLine(Value(target)); },
    [](VQS_FILE_INTERFACE* self, VQS_OBJECT* value) { return Self(self)->WriteTextLine(Value(value)); },
    [](VQS_FILE_INTERFACE* self, VQS_OBJECT* target, int32_t length) {
        return Self(self)->ReadBinary(Value(target), length);
    },
    [](VQS_FILE_INTERFACE* self, VQS_OBJECT* value, int32_t length) {
        return Self(self)->WriteBinary(Value(value), length);
    },
    [](VQS_FILE_INTERFACE* self, VQS_OBJECT** title, VQS_CONTEXT_INTERFACE* context) {
        // Capturing by reference is enough, since HandOver calls the lambda before it returns.
        return HandOver(
            [&](VQSObject** loaded) { return Self(self)->ReadContextTitle(loaded, Context(context)); },
            title);
    },
    [](VQS_FILE_INTERFACE* self, VQS_OBJECT** object, VQS_CONTEXT_INTERFACE* context) {
        return HandOver(
            [&](VQSObject** loaded) { return Self(self)->ReadSavedObject(loaded, Context(context)); },
            object);
    },
    [](VQS_FILE_INTERFACE* self, VQS_CONTEXT_INTERFACE* context) {
        // Once the File has proved readable it is closed before the context is checked, so even a
        // refusal for a null context leaves it closed.
        return Self(self)->CloseAndLoadContext(Context(context));
    },
    [](VQS_FILE_INTERFACE* self, VQS_OBJECT* sprite, int32_t width, int32_t height) {
        return Self(self)->WriteThumbnailImage(Value(sprite), width, height);
    },
    [](VQS_FILE_INTERFACE* self, VQS_OBJECT* object, VQS_OBJECT* title, VQS_CONTEXT_INTERFACE* context) {
        return Self(self)->WriteSavedObject(Value(object), Value(title), Context(context));
    },
    [](VQS_FILE_INTERFACE* self, VQS_OBJECT* title, VQS_CONTEXT_INTERFACE* context) {
        return Self(self)->WriteSavedContext(Value(title), Context(context));
    },
    [](VQS_FILE_INTERFACE* self, VQS_OBJECT* object, VQS_CONTEXT_INTERFACE* context) {
        return Self(self)->WriteObjectDump(Value(object), Context(context));
    },
    [](VQS_FILE_INTERFACE* self, VQS_CONTEXT_INTERFACE* context) {
        return Self(self)->WriteContextDump(Context(context));
    },
    [](VQS_FILE_INTERFACE* self) -> VQS_STREAM_INTERFACE* {
        TZKFileObject* file = Self(self)->GetCurrentFile();
        return file != nullptr ? MakeStreamTable(file, false) : nullptr;
    },
};

}  // namespace

void* VQSFile::GetInterface(const char16_t* name) {
    if (name != nullptr && CompareWideTextNoCase(name, u"VQS_FILE_INTERFACE") == 0) {
        // The table is passed as a flat array whose length comes from the two sizes, so a new
        // entry is counted without a change here. This holds only while each member is one
        // function pointer of the size of Entry.
        return native_.Get(this, reinterpret_cast<const VQSNativeBlock::Entry*>(&kEntries),
                           sizeof kEntries / sizeof(VQSNativeBlock::Entry));
    }
    return VQSObject::GetInterface(name);
}
