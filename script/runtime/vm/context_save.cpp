// The saved context file: a record container ("Qurello Script Context") with the records
// "context " (instruction pointer, state, elapsed time), "global  ", "stack   " and "argument".
// The image and its data objects are not in it: a saved context loads only into a context with
// the same image attached. Child threads are held while the file is written or read.
#include <cstdint>

#include "foundation/stream/file_object.h"
#include "foundation/core/little_endian.h"
#include "foundation/file/qpx_file.h"
#include "platform/clock.h"
#include "script/runtime/image/execution_image.h"
#include "script/runtime/vm/qs_context.h"
#include "script/runtime/values/qs_global.h"
#include "script/runtime/vm/child_threads.h"

namespace {

constexpr const char* kDescription = "Qurello Script Context";
constexpr const char* kNoImage = "実行イメージが設定されていません。";
constexpr std::uint32_t kContextRecordSize = 16;

// One record of the file: its tag, the message when it cannot be written or read, and what it
// holds.
struct ContextRecord {
    const char* tag;
    const char* saveFailed;
    const char* loadFailed;
};

constexpr ContextRecord kContextRecord = {"context ", "コンテキストの書き出しに失敗しました。",
                                          "コンテキストの読み込みに失敗しました。"};
constexpr ContextRecord kGlobalRecord = {"global  ", "大域変数の書き出しに失敗しました。",
                                         "大域変数の読み込みに失敗しました。"};
constexpr ContextRecord kStackRecord = {"stack   ", "スタックの書き出しに失敗しました。",
                                        "スタックの読み込みに失敗しました。"};
constexpr ContextRecord kArgumentRecord = {"argument", "引数の書き出しに失敗しました。",
                                           "引数の読み込みに失敗しました。"};

// Writes one record: the value's own record (or the context's fixed fields for a null value).
// The value's message, or the record's own when the record cannot be opened or closed.
TZKError WriteRecord(QPXFile& container, const ContextRecord& record, VQSObject* value, VQSContext* context) {
    if (container.DescendRecord(record.tag) != 0) return record.saveFailed;
    TZKError error = nullptr;
    if (value != nullptr) {
        error = value->Save(&container, context);
    } else {
        std::uint8_t bytes[kContextRecordSize];
        WriteLittleEndian32(bytes, static_cast<std::uint32_t>(context->GetInstructionPointer()));
        WriteLittleEndian32(bytes + 4, static_cast<std::uint32_t>(context->GetState()));
        WriteLittleEndian64(bytes + 8, static_cast<std::uint64_t>(context->GetElapsedTime()));
        if (container.Write(bytes, kContextRecordSize) != kContextRecordSize) error = record.saveFailed;
    }
    if (container.AscendRecord() != 0 && error == nullptr) error = record.saveFailed;
    return error;
}

TZKError WriteRecords(QPXFile& container, VQSContext* context) {
    VQSExecutionImage* image = context->GetImage();
    context->LinkAllRoots();
    if (TZKError error = WriteRecord(container, kContextRecord, nullptr, context)) return error;
    if (TZKError error = WriteRecord(container, kGlobalRecord, &image->GetGlobalVariables(), context))
        return error;
    if (TZKError error = WriteRecord(container, kStackRecord, &context->GetStack(), context)) return error;
    return WriteRecord(container, kArgumentRecord, &context->GetArgumentArray(), context);
}

// Fields missing from a short "context " record keep their values (the elapsed time counts as
// 0): a cut-off file fails at the records after it.
TZKError ReadContextFields(QPXFile& container, VQSContext* context) {
    if (container.DescendRecord(kContextRecord.tag) != 0) return kContextRecord.loadFailed;
    std::uint8_t bytes[kContextRecordSize] = {};
    const std::uint32_t count = container.Read(bytes, kContextRecordSize);
    if (count >= 4) context->SetInstructionPointer(static_cast<std::int32_t>(ReadLittleEndian32(bytes)));
    if (count >= 8) context->SetState(static_cast<std::int32_t>(ReadLittleEndian32(bytes + 4)));
    context->SetElapsedTime(static_cast<std::int64_t>(ReadLittleEndian64(bytes + 8)));
    context->SetTimeReference(platform::GetTickCount());
    return container.AscendRecord() == 0 ? nullptr : kContextRecord.loadFailed;
}

TZKError ReadRecord(QPXFile& container, const ContextRecord& record, VQSObject* value, VQSContext* context) {
    if (container.DescendRecord(record.tag) != 0) return record.loadFailed;
    if (TZKError error = value->Load(&container, context)) return error;
    return container.AscendRecord() == 0 ? nullptr : record.loadFailed;
}

TZKError ReadRecords(QPXFile& container, VQSContext* context) {
    if (TZKError error = ReadContextFields(container, context)) return error;
    VQSGlobal& globals = context->GetImage()->GetGlobalVariables();
    VQSStack& stack = context->GetStack();
    VQSArray& arguments = context->GetArgumentArray();
    arguments.ReleaseReference(context);
    stack.ReleaseReference(context);
    globals.ReleaseReference(context);
    arguments.RemoveAllElements();
    stack.RemoveAll();
    globals.RemoveAll();
    if (TZKError error = ReadRecord(container, kGlobalRecord, &globals, context)) return error;
    if (TZKError error = ReadRecord(container, kStackRecord, &stack, context)) return error;
    if (TZKError error = ReadRecord(container, kArgumentRecord, &arguments, context)) return error;
    if (TZKError error = globals.CommitAllReference(context)) return error;
    if (TZKError error = stack.CommitAllReference(context)) return error;
    return arguments.CommitAllReference(context);
}

}  // namespace

TZKError VQSContext::SaveContext(TZKFileObject* file) {
    constexpr const char* kHeaderFailed = "ファイルヘッダを書き込めませんでした。";
    if (image_ == nullptr) return kNoImage;
    if (file == nullptr || (file->GetAttributes() & kFileCreate) == 0) return kHeaderFailed;
    QPXFileHeader header;
    QPXFile::SetFileHeader(&header, kQPXFileIdDescribed, kDescription);
    QPXFile container;
    if (container.Open(file, &header) != 0) return kHeaderFailed;
    SuspendChildThreads(this);
    WaitForPausedChildThreads(this);
    TZKError error = WriteRecords(container, this);
    if (error == nullptr) {
        if (const std::int32_t result = OnSaved(&container)) error = MakeErrorCode(result);
    }
    // The root's length goes into the header as the container closes: a file without it is
    // not whole.
    if (container.Close() != 0 && error == nullptr) error = kHeaderFailed;
    ResumeChildThreads(this);
    return error;
}

TZKError VQSContext::LoadContext(TZKFileObject* file) {
    if (image_ == nullptr) return kNoImage;
    QPXFile container;
    if (file == nullptr || container.Open(file, nullptr) != 0)
        return "ファイルヘッダを読み込めませんでした。";
    SuspendChildThreads(this);
    WaitForPausedChildThreads(this);
    TZKError error = ReadRecords(container, this);
    ForgetFrameStart();
    if (error == nullptr) {
        if (const std::int32_t result = OnLoaded(&container)) error = MakeErrorCode(result);
    }
    container.Close();
    RestartLoadedChildThreads(this);
    return error;
}
