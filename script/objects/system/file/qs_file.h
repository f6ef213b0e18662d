// The script class "File": a small stack of open file objects (a disk file, a memory file or a
// standard stream at the bottom, archives opened on it above), whose top is the current file
// that every read, write and seek acts on. Text goes through a selectable encoding; the same
// object writes and reads save files, writes dumps, renames and lists files in the save
// directory, and offers a native interface to plug-in modules.
//
// Invariant: the current file is null exactly when the stack is empty, else the stack's top.
#pragma once
#include <cstdint>

#include "foundation/object/obj_array.h"
#include "foundation/stream/file_object.h"
#include "foundation/text/wide_string.h"
#include "script/objects/frame/native_block.h"
#include "script/runtime/values/qs_object.h"
#include "script/runtime/values/qs_string.h"

class VQSContext;

class VQSFile : public VQSObject {
    TZK_DECLARE_CLASS(VQSFile, VQSObject)
public:
    // Integer pushed in place of a message by members whose operation failed with one.
    static constexpr std::int64_t kMessageResult = 2;
    static constexpr std::int32_t kMemberCount = 29;

    VQSFile() = default;
    ~VQSFile() override;

    // --- value operations (slots) ---
    const char16_t* GetTypeName() const override;
    VQSObject* Duplicate() override;
    TZKError Assign(VQSValueServices* context, VQSObject* source) override;
    TZKError UnaryOperate(VQSValueServices* context, std::int32_t code) override;
    TZKError BinaryOperate(VQSValueServices* context, std::int32_t code, VQSObject* right) override;
    TZKError Compare(VQSValueServices* context, std::int32_t* result, std::int32_t code,
                     VQSObject* right) override;
    TZKError GetMemberFunctionIndex(VQSValueServices* context, std::int32_t* number,
                                    const char16_t* name) override;
    TZKError CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                VQSElementArray* arguments) override;
    TZKError Save(TZKFileObject* file, VQSValueServices* context) override;
    TZKError Load(TZKFileObject* file, VQSValueServices* context) override;
    std::int32_t DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices* context) override;
    void* GetInterface(const char16_t* name) override;

    // --- the file stack (qs_file.cpp) ---
    // Closes, then opens the path through the opener (a context, may be null) or as a disk file;
    // an empty path opens the standard output (flags with kFileWrite) or input. 0, or 1.
    std::int32_t OpenFile(const char16_t* path, std::uint32_t flags, VQSContext* opener);
    std::int32_t OpenMemoryFile(std::uint32_t capacity);
    std::int32_t CloseFile();
    std::int32_t AttachArchive();
    std::int32_t DetachArchive();
    std::int32_t DescendArchiveFile(const char* path, const char* password, bool streaming);
    std::int32_t AscendArchiveFile();
    std::int32_t SelectEncoding(const char* name);
    const char* GetEncodingName() const;
    std::uint32_t ReadData(void* buffer, std::uint32_t count);
    std::uint32_t WriteData(const void* buffer, std::uint32_t count);
    std::int64_t GetLength64();
    std::int64_t GetPosition64();
    std::int64_t Seek64(std::int64_t offset, int origin);
    bool IsEndOfStream();
    void TruncateHere();

    // --- text and binary transfer (qs_file_text.cpp, qs_file_binary.cpp) ---
    // 0, 1 (closed or not readable) or the message of an unsupported target.
    TZKError ReadTextLine(VQSObject* target);
    // The byte count written; 0 when refused.
    std::uint32_t WriteTextLine(VQSObject* value);
    std::uint32_t ReadBinary(VQSObject* target, std::int32_t length);
    std::uint32_t WriteBinary(VQSObject* value, std::int32_t length);

    // --- dumps (qs_file_dump.cpp) ---
    std::int32_t WriteObjectDump(VQSObject* value, VQSContext* context);
    std::int32_t WriteContextDump(VQSContext* context);

    // --- save files (qs_file_save.cpp): 0, 1 (refused) or a message ---
    TZKError WriteThumbnailImage(VQSObject* sprite, std::int32_t width, std::int32_t height);
    TZKError WriteSavedObject(VQSObject* value, VQSObject* heading, VQSContext* context);
    TZKError WriteSavedContext(VQSObject* heading, VQSContext* context);
    // The loaded value (or null when the record holds none) is the caller's.
    TZKError ReadContextTitle(VQSObject** out, VQSContext* context);
    TZKError ReadSavedObject(VQSObject** out, VQSContext* context);
    TZKError CloseAndLoadContext(VQSContext* context);

    TZKFileObject* GetCurrentFile() const { return current_; }
    std::uint32_t GetOpenFlags() const { return openFlags_; }
    std::int32_t GetEncoding() const { return encoding_; }
    const VWideString& GetPath() const { return path_.GetText(); }

private:
    // Members, in the order of the name list.
    TZKError MemberOpen(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberCreateMemoryFile(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberClose(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberOpenArchive(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberCloseArchive(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberOpenArchiveFile(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberCloseArchiveFile(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetCharacterEncoding(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetCharacterEncoding(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberIsEndOfFile(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetEndOfFile(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetLength(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetPosition(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSeek(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberReadText(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberWriteText(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberRead(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberWrite(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberLoadContextTitle(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberLoadObject(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberLoadContext(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSaveThumbnailImage(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSaveObject(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSaveContext(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberDumpObject(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberDumpContext(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberIsExisting(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberRename(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberFindFile(VQSContext* context, VQSElementArray* arguments);

    // Pushes the file object and makes it current.
    bool PushFile(TZKFileObject* file);
    // Hands a loaded value to the target through its Assign (LoadContextTitle, LoadObject).
    static TZKError AssignLoaded(VQSContext* context, VQSObject* target, VQSObject* loaded);
    bool CanRead() const { return current_ != nullptr && (openFlags_ & kFileRead) != 0; }
    bool CanWrite() const { return current_ != nullptr && (openFlags_ & kFileWrite) != 0; }

    TZKFileObject* current_ = nullptr;
    VQSString path_;
    std::uint32_t openFlags_ = 0;
    VObjArray<TZKFileObject> stack_;
    std::int32_t encoding_ = 0;
    VQSNativeBlock native_;
};

// Registers "File" with the object factory, its member names with the run time and the File
// hooks of the Integer and String values. Before VQurelloScript::Initialize.
void RegisterFileClass();
