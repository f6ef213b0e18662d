// The value operations of a File: copies, the operators a script may apply to it, its save
// record and its dump line.
#include <cstring>

#include "foundation/core/text_compare.h"
#include "foundation/stream/stream_buffer.h"
#include "foundation/text/narrow_string.h"
#include "script/objects/frame/dump_lines.h"
#include "script/objects/system/file/qs_file.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_record_io.h"
#include "script/runtime/values/qs_types.h"
#include "script/runtime/vm/qs_context.h"

const char16_t* VQSFile::GetTypeName() const {
    return u"File";
}

// The copy gets a file object of its own rather than sharing current_. A File with nothing open,
// or whose file cannot be duplicated, gives a closed copy instead of an error.
VQSObject* VQSFile::Duplicate() {
    auto* copy = new VQSFile;
    if (copy == nullptr || current_ == nullptr) return copy;
    TZKFileObject* file = current_->Duplicate();
    // Until PushFile succeeds the duplicate belongs to this method, hence the delete on failure;
    // deleting null does nothing.
    if (file == nullptr || !copy->PushFile(file)) {
        delete file;
        return copy;
    }
    copy->path_.GetText().Assign(path_.GetText());
    copy->openFlags_ = openFlags_;
    copy->encoding_ = encoding_;
    return copy;
}

// Assigning an Integer moves the file position: assigning 0 rewinds the file. No other type is
// accepted, not even another File.
TZKError VQSFile::Assign(VQSValueServices* context, VQSObject* source) {
    VQSObject* value = GetRealObject(source);
    if (value == nullptr) return "代入元のオブジェクトが存在しません。";
    if (value->GetTypeTag() != kQSTypeInteger) return "定義されていない File 型への代入操作です。";
    // With no file open the assignment has no effect but still succeeds.
    if (current_ != nullptr) current_->SeekLarge(static_cast<VQSInteger*>(value)->GetValue(), kSeekBegin);
    // The operand as passed is freed, not the object GetRealObject found behind it. On the error
    // returns above, it is left to the caller.
    context->FreeObject(source);
    return nullptr;
}

TZKError VQSFile::UnaryOperate(VQSValueServices* context, std::int32_t code) {
    if (code != kQSUnaryLogicalNot) return "File 型の定義されていない単項演算子です。";
    // Logical not asks whether the end has been reached, giving kQSTrue there.
    VQSObject* result = context->NewIntegerValue(IsEndOfStream() ? kQSTrue : kQSFalse);
    if (result == nullptr) return kNoMemoryText;
    SetOperationResult(result);
    return nullptr;
}

TZKError VQSFile::BinaryOperate(VQSValueServices* context, std::int32_t code, VQSObject* right) {
    if (right == nullptr) return "File 型への演算オブジェクトが存在しません。";
    if (code != kQSBinaryAdd) return "File 型の定義されていない演算子です。";
    // Adding the Integer 5 writes "5" and a line end in the File's encoding. The byte count is
    // dropped, so a value that cannot be written raises no script error.
    WriteTextLine(right);
    context->FreeObject(right);
    return nullptr;
}

TZKError VQSFile::Compare(VQSValueServices* context, std::int32_t* result, std::int32_t code,
                          VQSObject* right) {
    VQSObject* operand = GetRealObject(right);
    if (operand == nullptr || operand->GetTypeTag() != kQSTypeInteger)
        return "File 型の定義されていない比較です。";
    // The position is wrapped in a temporary Integer so that Integer's own comparison handles
    // every operator code: at position 10, comparing with 100 compares 10 with 100.
    VQSInteger position(GetPosition64());
    return position.Compare(context, result, code, operand);
}

// The record holds the path, flags, encoding and 64-bit position, not the file's contents. Load
// reads the fields in this same order, so the two must change together.
TZKError VQSFile::Save(TZKFileObject* file, VQSValueServices* context) {
    if (TZKError error = path_.Save(file, context)) return error;
    if (!WriteRecordInt32(file, static_cast<std::int32_t>(openFlags_)) ||
        !WriteRecordInt32(file, encoding_) ||
        !WriteRecordWord64(file, static_cast<std::uint64_t>(GetPosition64()))) {
        return "オブジェクトの保存に失敗しました。";
    }
    return nullptr;
}

TZKError VQSFile::Load(TZKFileObject* file, VQSValueServices* context) {
    // Closing comes first, so a record that fails to read leaves the File closed.
    CloseFile();
    VQSString path;
    if (TZKError error = path.Load(file, context)) return error;
    std::int32_t flags = 0;
    std::int32_t encoding = 0;
    std::uint64_t position = 0;
    if (!ReadRecordInt32(file, &flags) || !ReadRecordInt32(file, &encoding) ||
        !ReadRecordWord64(file, &position)) {
        return "データの読み込みに失敗しました。";
    }
    // The file is reopened without the create flag, so that a file created before keeps its data.
    if (!path.GetText().IsEmpty() &&
        OpenFile(path.GetText().GetText(), static_cast<std::uint32_t>(flags) & ~kFileCreate,
                 VQSContext::Of(context)) == 0) {
        encoding_ = encoding;
        current_->SeekLarge(static_cast<std::int64_t>(position), kSeekBegin);
    }
    // An empty path or a file that no longer opens is not an error: the File stays closed and the
    // values read for it are dropped.
    return nullptr;
}

std::int32_t VQSFile::DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices*) {
    if (path_.GetText().IsEmpty()) return 0;
    VString line("filename = ");
    line.Append(VString::VStringFromWideText(path_.GetText().GetText(), -1));
    VQSDumpLines lines(buffer, depth);
    return lines.Add(line.GetText(), static_cast<std::uint32_t>(line.GetLength())) ? 0 : 1;
}
