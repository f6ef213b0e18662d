// The script members of File: argument checks, the call of the File's operation, and the Integer
// (or String) result pushed for the script.
#include "foundation/core/text_compare.h"
#include "foundation/text/narrow_string.h"
#include "script/objects/frame/member_arguments.h"
#include "script/objects/system/file/qs_file.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/values/qs_element_array.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_member_table.h"
#include "script/runtime/values/qs_result_values.h"
#include "script/runtime/values/qurello_script.h"
#include "script/runtime/vm/builtin_classes.h"
#include "script/runtime/vm/qs_context.h"

namespace {

// Connects script calls to the File's operations by number. RegisterFileClass hands the name table
// to the run time, GetMemberFunctionIndex turns a name into a number, and CallMemberFunction uses
// that number to pick a handler, so names and handlers must stay in the same order. Failures take
// two routes: a bad or missing argument is mostly returned as an error of the call itself, while a
// failed file operation is pushed as an ordinary result that the script can test. Script arguments
// are counted from 1.
constexpr const char* kNoTarget = "読込先オブジェクトが指定されていません。";
constexpr const char* kNoValue = "書き出しオブジェクトが指定されていません。";
constexpr const char* kNoObject = "引数にオブジェクトが指定されていません。";
constexpr const char* kNoSprite = "引数に Sprite オブジェクトが指定されていません。";

// A name's position must match its handler's in kHandlers: "Close" is at index 2 here and
// MemberClose at index 2 there. A new member goes at the same place in both lists, and the null
// entry ends this one.
const char16_t* const kFileMemberNames[] = {
    u"Open",
    u"CreateMemoryFile",
    u"Close",
    u"OpenArchive",
    u"CloseArchive",
    u"OpenArchiveFile",
    u"CloseArchiveFile",
    u"GetCharacterEncoding",
    u"SetCharacterEncoding",
    u"IsEndOfFile",
    u"SetEndOfFile",
    u"GetLength",
    u"GetPosition",
    u"Seek",
    u"ReadText",
    u"WriteText",
    u"Read",
    u"Write",
    u"LoadContextTitle",
    u"LoadObject",
    u"LoadContext",
    u"SaveThumbnailImage",
    u"SaveObject",
    u"SaveContext",
    u"DumpObject",
    u"DumpContext",
    u"IsExisting",
    u"Rename",
    u"FindFile",
    nullptr,
};
// The extra 1 is the closing null. This catches a missing or surplus name, but not two names
// swapped, which would compile and call the wrong handlers.
static_assert(sizeof kFileMemberNames / sizeof kFileMemberNames[0] == VQSFile::kMemberCount + 1);

// The value of an argument after references; null when it is missing.
VQSObject* ArgumentValue(VQSElementArray* arguments, std::int32_t index) {
    // A missing argument is not an error here: each caller decides whether null means a message,
    // as for a value to write, or simply no heading, as in the save members.
    return index < arguments->GetCount() ? VQSObject::GetRealObject(arguments->GetAt(index)) : nullptr;
}

// 0 for success, 1 for a refusal (or another code), a fixed non-zero value for a message.
std::int64_t OutcomeValue(TZKError error) {
    if (error == nullptr) return 0;
    // A TZKError can carry a number in place of text, so it has to be tested before it is taken as
    // a message. A refusal coded 1 gives 1, while a message gives 2.
    return IsErrorCode(error) ? GetErrorCode(error) : VQSFile::kMessageResult;
}

// Turns a failure into a result: the message text is dropped, the script sees just the number, and
// the null returned here means the call itself succeeded.
TZKError PushOutcome(VQSContext* context, TZKError error) {
    PushIntegerResult(context, OutcomeValue(error));
    return nullptr;
}

VString AnsiArgument(const VWideString& text) {
    return VString::VStringFromWideText(text.GetText(), -1);
}

}  // namespace

// Searches the table stored under kQSMembersFile, so RegisterFileClass has to run before a
// script's member names are looked up.
TZKError VQSFile::GetMemberFunctionIndex(VQSValueServices*, std::int32_t* number, const char16_t* name) {
    return FindMemberFunction(VQurelloScript::GetMemberTable(kQSMembersFile), number, name,
                              "定義されていない File メンバ関数です。");
}

TZKError VQSFile::CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                     VQSElementArray* arguments) {
    // Must follow the order of kFileMemberNames, since the number found for a name selects the
    // entry here.
    static constexpr VQSMemberHandler<VQSFile, VQSContext> kHandlers[] = {
        &VQSFile::MemberOpen,
        &VQSFile::MemberCreateMemoryFile,
        &VQSFile::MemberClose,
        &VQSFile::MemberOpenArchive,
        &VQSFile::MemberCloseArchive,
        &VQSFile::MemberOpenArchiveFile,
        &VQSFile::MemberCloseArchiveFile,
        &VQSFile::MemberGetCharacterEncoding,
        &VQSFile::MemberSetCharacterEncoding,
        &VQSFile::MemberIsEndOfFile,
        &VQSFile::MemberSetEndOfFile,
        &VQSFile::MemberGetLength,
        &VQSFile::MemberGetPosition,
        &VQSFile::MemberSeek,
        &VQSFile::MemberReadText,
        &VQSFile::MemberWriteText,
        &VQSFile::MemberRead,
        &VQSFile::MemberWrite,
        &VQSFile::MemberLoadContextTitle,
        &VQSFile::MemberLoadObject,
        &VQSFile::MemberLoadContext,
        &VQSFile::MemberSaveThumbnailImage,
        &VQSFile::MemberSaveObject,
        &VQSFile::MemberSaveContext,
        &VQSFile::MemberDumpObject,
        &VQSFile::MemberDumpContext,
        &VQSFile::MemberIsExisting,
        &VQSFile::MemberRename,
        &VQSFile::MemberFindFile,
    };
    // Together with the check on the name table, this ties both lists to kMemberCount; adding a
    // member means changing all three.
    static_assert(sizeof kHandlers / sizeof kHandlers[0] == kMemberCount);
    return CallMemberHandler(this, kHandlers, VQSContext::Of(context), number, arguments,
                             "定義されていない File メンバ関数の呼び出しです。");
}

TZKError VQSFile::MemberOpen(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 2)) return error;
    VWideString path;
    std::int32_t flags = 0;
    if (TZKError error = VQSContext::GetArgString(&path, arguments, 1, nullptr)) return error;
    // Without flags the file opens for shared reading, so a script that wants to write must pass
    // flags itself. An empty path with these defaults therefore opens the standard input.
    if (TZKError error = VQSContext::GetArgInteger(&flags, arguments, 2, kFileRead | kFileShareRead))
        return error;
    return PushIntegerMemberResult(context,
                                   OpenFile(path.GetText(), static_cast<std::uint32_t>(flags), context));
}

TZKError VQSFile::MemberCreateMemoryFile(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 1)) return error;
    std::int32_t capacity = 0;
    // An omitted capacity asks for 0x4000, that is 16384 bytes.
    if (TZKError error = VQSContext::GetArgInteger(&capacity, arguments, 1, 0x4000)) return error;
    // A negative capacity asks for nothing: the file grows as it is written.
    OpenMemoryFile(capacity > 0 ? static_cast<std::uint32_t>(capacity) : 0);
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSFile::MemberClose(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    return PushIntegerMemberResult(context, CloseFile());
}

TZKError VQSFile::MemberOpenArchive(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    return PushIntegerMemberResult(context, AttachArchive());
}

TZKError VQSFile::MemberCloseArchive(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    return PushIntegerMemberResult(context, DetachArchive());
}

TZKError VQSFile::MemberOpenArchiveFile(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 3, 3)) return error;
    VWideString path;
    VWideString password;
    std::int32_t streaming = 0;
    if (TZKError error = VQSContext::GetArgString(&path, arguments, 1, nullptr)) return error;
    if (TZKError error = VQSContext::GetArgString(&password, arguments, 2, nullptr)) return error;
    if (TZKError error = VQSContext::GetArgInteger(&streaming, arguments, 3, 0)) return error;
    // The narrow copies are temporaries that live until the end of this whole statement, so both
    // pointers stay valid throughout DescendArchiveFile. Storing the GetText results in variables
    // first would leave them dangling.
    return PushIntegerMemberResult(
        context,
        DescendArchiveFile(AnsiArgument(path).GetText(), AnsiArgument(password).GetText(), streaming != 0));
}

TZKError VQSFile::MemberCloseArchiveFile(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    return PushIntegerMemberResult(context, AscendArchiveFile());
}

TZKError VQSFile::MemberGetCharacterEncoding(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    const char* name = GetEncodingName();
    VWideString text;
    // A null name leaves the text empty, so the script receives an empty string. A failed
    // conversion is returned as an out-of-memory error, so that it can't be mistaken for that
    // case.
    if (name != nullptr && !text.AssignNarrowText(name)) return kNoMemoryText;
    PushStringResult(context, text.GetText());
    return nullptr;
}

TZKError VQSFile::MemberSetCharacterEncoding(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    VWideString name;
    if (TZKError error = VQSContext::GetArgString(&name, arguments, 1, nullptr)) return error;
    return PushIntegerMemberResult(context, SelectEncoding(AnsiArgument(name).GetText()));
}

TZKError VQSFile::MemberIsEndOfFile(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    return PushIntegerMemberResult(context, IsEndOfStream() ? kQSTrue : kQSFalse);
}

TZKError VQSFile::MemberSetEndOfFile(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    TruncateHere();
    return PushIntegerMemberResult(context, 0);
}

TZKError VQSFile::MemberGetLength(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    // The length stays 64 bits wide up to the pushed Integer, so files over 2 GB report their true
    // size.
    return PushIntegerMemberResult(context, GetLength64());
}

TZKError VQSFile::MemberGetPosition(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    return PushIntegerMemberResult(context, GetPosition64());
}

TZKError VQSFile::MemberSeek(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 2)) return error;
    std::int64_t position = 0;
    std::int32_t origin = 0;
    // Fetched as 64 bits because an offset such as 3000000000 doesn't fit the 32-bit getter used
    // for the origin.
    if (TZKError error = VQSContext::GetArgInteger64(&position, arguments, 1, 0)) return error;
    if (TZKError error = VQSContext::GetArgInteger(&origin, arguments, 2, 0)) return error;
    return PushIntegerMemberResult(context, Seek64(position, origin));
}

TZKError VQSFile::MemberReadText(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    VQSObject* target = ArgumentValue(arguments, 1);
    // A missing target fails the call with a message, whereas a read that fails is pushed as 1, 2
    // or another code.
    if (target == nullptr) return kNoTarget;
    return PushOutcome(context, ReadTextLine(target));
}

TZKError VQSFile::MemberWriteText(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    VQSObject* value = ArgumentValue(arguments, 1);
    if (value == nullptr) return kNoValue;
    // The result is a byte count, so 0 means that nothing was written, the reverse of members
    // where 0 is success.
    return PushIntegerMemberResult(context, WriteTextLine(value));
}

TZKError VQSFile::MemberRead(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 2)) return error;
    VQSObject* target = ArgumentValue(arguments, 1);
    if (target == nullptr) return kNoTarget;
    // What an omitted length means depends on the target in ReadBinary: 4 bytes for an Integer, 8
    // for a Real, and nothing at all for a String or another File.
    std::int32_t length = 0;
    if (TZKError error = VQSContext::GetArgInteger(&length, arguments, 2, 0)) return error;
    return PushIntegerMemberResult(context, ReadBinary(target, length));
}

TZKError VQSFile::MemberWrite(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 2)) return error;
    VQSObject* value = ArgumentValue(arguments, 1);
    if (value == nullptr) return kNoValue;
    // As for Read, 0 gives 4 bytes for an Integer and 8 for a Real, but a String is written whole.
    // Another File still needs a positive length, else nothing is copied.
    std::int32_t length = 0;
    if (TZKError error = VQSContext::GetArgInteger(&length, arguments, 2, 0)) return error;
    return PushIntegerMemberResult(context, WriteBinary(value, length));
}

TZKError VQSFile::AssignLoaded(VQSContext* context, VQSObject* target, VQSObject* loaded) {
    // A record without a value is no failure: the target keeps its content and the outcome is
    // success. With no target, the loaded value is deleted, because this method owns it from the
    // moment it is called.
    if (loaded == nullptr || target == nullptr) {
        delete loaded;
        return nullptr;
    }
    TZKError error = target->Assign(context, loaded);
    // Only a failed Assign leaves the loaded value to be deleted here; after a success it is no
    // longer this method's to free, and deleting it would pull it from under the target.
    if (error != nullptr) delete loaded;
    return error;
}

TZKError VQSFile::MemberLoadContextTitle(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    VQSObject* loaded = nullptr;
    TZKError error = ReadContextTitle(&loaded, context);
    // Assigns only after a clean read. An error from either step ends up as the pushed number, so
    // a type the target can't accept doesn't stop the script.
    if (error == nullptr) error = AssignLoaded(context, ArgumentValue(arguments, 1), loaded);
    return PushOutcome(context, error);
}

TZKError VQSFile::MemberLoadObject(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    VQSObject* loaded = nullptr;
    TZKError error = ReadSavedObject(&loaded, context);
    // Same path as the title: AssignLoaded takes over the loaded value, and a saved record that
    // holds none still gives 0.
    if (error == nullptr) error = AssignLoaded(context, ArgumentValue(arguments, 1), loaded);
    return PushOutcome(context, error);
}

// Loading replaces every variable, possibly this File's own: nothing of this object is touched
// after the load.
TZKError VQSFile::MemberLoadContext(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    // The load finishes before PushOutcome runs, and PushOutcome is a free function that needs
    // only the context and the error, so the result can be pushed even if this File is gone.
    return PushOutcome(context, CloseAndLoadContext(context));
}

TZKError VQSFile::MemberSaveThumbnailImage(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 3)) return error;
    VQSObject* sprite = VQSContext::GetArgObject(arguments, 1, u"Sprite");
    std::int32_t width = 0;
    std::int32_t height = 0;
    if (TZKError error = VQSContext::GetArgInteger(&width, arguments, 2, 0)) return error;
    if (TZKError error = VQSContext::GetArgInteger(&height, arguments, 3, 0)) return error;
    // Tested after the sizes, so a wrong width or height is reported before a missing sprite.
    // Omitted sizes reach WriteThumbnailImage as 0.
    if (sprite == nullptr) return kNoSprite;
    return PushOutcome(context, WriteThumbnailImage(sprite, width, height));
}

TZKError VQSFile::MemberSaveObject(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 2)) return error;
    VQSObject* value = ArgumentValue(arguments, 1);
    if (value == nullptr) return kNoObject;
    // The heading is optional and is passed on as null when absent; only the value itself is
    // required.
    return PushOutcome(context, WriteSavedObject(value, ArgumentValue(arguments, 2), context));
}

TZKError VQSFile::MemberSaveContext(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 1)) return error;
    // There is no value to name here, so the heading is argument 1, not 2 as in SaveObject.
    return PushOutcome(context, WriteSavedContext(ArgumentValue(arguments, 1), context));
}

TZKError VQSFile::MemberDumpObject(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    VQSObject* value = ArgumentValue(arguments, 1);
    if (value == nullptr) return kNoObject;
    // Pushes 0 when the dump was written and 1 when it was refused or the write failed; no message
    // reaches the script.
    return PushIntegerMemberResult(context, WriteObjectDump(value, context));
}

TZKError VQSFile::MemberDumpContext(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 0, 0)) return error;
    return PushIntegerMemberResult(context, WriteContextDump(context));
}

TZKError VQSFile::MemberIsExisting(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = CheckMemberArguments(arguments, 1, 1)) return error;
    VWideString path;
    if (TZKError error = VQSContext::GetArgString(&path, arguments, 1, nullptr)) return error;
    // Tests existence by opening the path through the context with neither read nor write access.
    // The probe is a separate object, so the file this File has open, its position and its flags
    // are unaffected.
    TZKFileObject* file = context->OpenFile(path.GetText(), 0);
    const bool exists = file != nullptr;
    // Closes the probe at once; deleting null does nothing, so the not-found case needs no branch.
    delete file;
    return PushIntegerMemberResult(context, exists ? kQSTrue : kQSFalse);
}

void RegisterFileClass() {
    VQurelloScript::RegisterMemberNames(kQSMembersFile, kFileMemberNames);
    RegisterBuiltinClass(u"File", [](VQSContext*) -> VQSObject* { return new VQSFile; });
    // The hooks let Integer and String values work with a File through plain functions; neither
    // lambda captures anything, so they convert to function pointers.
    VQSInteger::SetFilePositionReader([](VQSFile* file) { return file->GetPosition64(); });
    VQSString::SetFileLineReader([](VQSFile* file, VQSObject* target) -> std::int32_t {
        // Folds every failure into 1, message or code alike, unlike OutcomeValue, which would give
        // 2 for a message.
        return file->ReadTextLine(target) == nullptr ? 0 : 1;
    });
}
