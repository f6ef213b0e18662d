/*
 * Holds the script's text value in one UTF-16 string and gives it assignment, operators,
 * comparison, saving, loading and a dump line. Assignment and operators first resolve the operand
 * with GetRealObject, then choose the work by its type tag, and a File operand goes through the
 * installed line reader. Adding, multiplying and negating change the text in place, while logical
 * operators leave it alone and put a truth value in the operation-result field. Assign and
 * BinaryOperate release the operand once they succeed; on an error return it is still the
 * caller's.
 */
#include "script/runtime/values/qs_string.h"

#include <algorithm>

#include "foundation/text/narrow_string.h"
#include "foundation/stream/stream_buffer.h"
#include "script/runtime/values/qs_value_services.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_number_support.h"
#include "script/runtime/values/qs_real.h"
#include "script/runtime/values/qs_record_io.h"

namespace {

constexpr const char* kMissingSource = "代入元オブジェクトが存在しません。";
constexpr const char* kUndefinedOperation = "定義されていない String 型の演算です。";
constexpr const char* kReadFailed = "文字列の読み込みに失敗しました。";

// The units shown by a dump before the ellipsis.
constexpr std::int32_t kDumpUnits = 32;

// Shared by all Strings and read without a lock, so it has to be installed before scripts run on
// other threads.
VQSString::FileLineReader fileLineReader = nullptr;

// The next text line of a File into the target; 0, or 1 when no line could be read (also while
// no File service is installed).
std::int32_t ReadFileLine(VQSFile* file, VQSObject* target) {
    return fileLineReader != nullptr ? fileLineReader(file, target) : 1;
}

// A truth value for the operation-result field.
TZKError SetTruthResult(VQSObject* self, VQSValueServices* context, bool truth) {
    VQSObject* result = context->NewIntegerValue(truth ? kQSTrue : kQSFalse);
    // Returning here leaves an earlier operation result in place.
    if (result == nullptr) return kNoMemoryText;
    self->SetOperationResult(result);
    return nullptr;
}

// Code units compared as unsigned numbers; a proper prefix ranks first.
std::int32_t CompareUnits(const VWideString& left, const VWideString& right) {
    // Views with explicit lengths let zero units inside a text take part in the order. "Z" (0x5A)
    // ranks before "a" (0x61), and "ab" against "abc" gives -1.
    const std::u16string_view a(left.GetText(), static_cast<std::size_t>(left.GetLength()));
    const std::u16string_view b(right.GetText(), static_cast<std::size_t>(right.GetLength()));
    const int order = a.compare(b);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

}  // namespace

VQSString::VQSString() {
    // Assign, BinaryOperate and Compare cast to VQSString on the strength of this tag alone, so
    // both constructors must set it.
    SetTypeTag(kQSTypeString);
    SetPoolable(true);
}

VQSString::VQSString(const char16_t* text) : text_(text) {
    SetTypeTag(kQSTypeString);
    SetPoolable(true);
}

void VQSString::SetFileLineReader(FileLineReader reader) {
    fileLineReader = reader;
}

const char16_t* VQSString::GetTypeName() const {
    return u"String";
}

// Copies only the text; an operation result stays with the original. The caller gets a complete
// copy or null.
VQSObject* VQSString::Duplicate() {
    auto* copy = new VQSString();
    // A text that never had a buffer stays without one.
    if (copy != nullptr && text_.GetData() != nullptr && !copy->text_.Assign(text_)) {
        delete copy;
        return nullptr;
    }
    return copy;
}

TZKError VQSString::Assign(VQSValueServices* context, VQSObject* source) {
    VQSObject* value = GetRealObject(source);
    if (value == nullptr) return kMissingSource;
    switch (value->GetTypeTag()) {
        case kQSTypeString:
            if (!text_.Assign(static_cast<VQSString*>(value)->text_)) return kNoMemoryText;
            break;
        case kQSTypeInteger: {
            VWideString text = IntegerText(static_cast<VQSInteger*>(value)->GetValue());
            // A formatted number has at least one character, so an empty text can only mean that
            // memory ran out. The old text is replaced only after this check.
            if (text.IsEmpty()) return kNoMemoryText;
            text_ = static_cast<VWideString&&>(text);
            break;
        }
        case kQSTypeReal: {
            VWideString text = VWideString::VWideStringFromReal(static_cast<VQSReal*>(value)->GetValue(), 0);
            if (text.IsEmpty()) return kNoMemoryText;
            text_ = static_cast<VWideString&&>(text);
            break;
        }
        default: {
            VQSFile* file = VQSFileCast(value);
            if (file == nullptr) return "定義されていない String 型への代入操作です。";
            // A File that is not open for reading leaves the text as it was.
            ReadFileLine(file, this);
            break;
        }
    }
    // Releases the object that was passed in, not the one it resolved to.
    context->FreeObject(source);
    return nullptr;
}

TZKError VQSString::UnaryOperate(VQSValueServices* context, std::int32_t code) {
    switch (code) {
        case kQSUnaryPlus:
            return nullptr;
        case kQSUnaryNegate:
            // Negating reverses the text: "abc" becomes "cba".
            text_.MakeReverse();
            return nullptr;
        case kQSUnaryLogicalNot:
            // A text counts as true when it has any unit, so "0" is true here, unlike the integer
            // 0.
            return SetTruthResult(this, context, text_.IsEmpty());
        default:
            return "定義されていない String 型の単項演算子です。";
    }
}

TZKError VQSString::BinaryOperate(VQSValueServices* context, std::int32_t code, VQSObject* right) {
    VQSObject* value = GetRealObject(right);
    if (value == nullptr) return kMissingSource;
    TZKError error = nullptr;
    if (value->GetTypeTag() == kQSTypeString) {
        const VWideString& other = static_cast<VQSString*>(value)->text_;
        switch (code) {
            case kQSBinaryAdd:
                if (!text_.Append(other)) error = kNoMemoryText;
                break;
            case kQSBinaryLogicalAnd:
                error = SetTruthResult(this, context, !text_.IsEmpty() && !other.IsEmpty());
                break;
            case kQSBinaryLogicalOr:
                error = SetTruthResult(this, context, !text_.IsEmpty() || !other.IsEmpty());
                break;
            default:
                // Returns at once, so an operand of an undefined operation is not released.
                return kUndefinedOperation;
        }
    } else if (value->GetTypeTag() == kQSTypeInteger) {
        const std::int64_t n = static_cast<VQSInteger*>(value)->GetValue();
        switch (code) {
            case kQSBinaryMultiply:
                error = Repeat(n);
                break;
            case kQSBinaryLogicalAnd:
                error = SetTruthResult(this, context, !text_.IsEmpty() && n != 0);
                break;
            case kQSBinaryLogicalOr:
                error = SetTruthResult(this, context, !text_.IsEmpty() || n != 0);
                break;
            default:
                return kUndefinedOperation;
        }
    } else {
        VQSFile* file = VQSFileCast(value);
        if (file == nullptr || code != kQSBinaryAdd) return kUndefinedOperation;
        // The line goes into a temporary because the reader stores into its target, which would
        // replace the text instead of extending it. When no line can be read nothing is appended
        // and the operation still succeeds.
        VQSString line;
        if (ReadFileLine(file, &line) == 0 && !text_.Append(line.text_)) error = kNoMemoryText;
    }
    if (error != nullptr) return error;
    context->FreeObject(right);
    return nullptr;
}

// The text n times over; a negative n repeats the reversed text. A result too long to be held is
// reported, never left as an empty text.
TZKError VQSString::Repeat(std::int64_t n) {
    // Settled first, so that an empty text accepts any n, however large, and the length check
    // below never meets a rightly empty result.
    if (text_.IsEmpty() || n == 0) {
        text_.FreeBuffer();
        return nullptr;
    }
    // Negated as an unsigned number, since negating the lowest int64 would overflow; it becomes
    // 2^63 and is refused by the next line.
    const std::uint64_t times = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    // Keeps the narrowing of n below exact: -2147483647 passes, -2147483648 does not.
    if (times > static_cast<std::uint64_t>(INT32_MAX)) return kNoMemoryText;
    VWideString result = text_.Repeat(static_cast<std::int32_t>(n));
    // Compared in 64 bits, where the product of two int32 values always fits. Three units repeated
    // 1,000,000,000 times need 3,000,000,000, more than an int32 length can tell, so the lengths
    // differ and the text stays as it was.
    if (static_cast<std::uint64_t>(result.GetLength()) !=
        times * static_cast<std::uint64_t>(text_.GetLength())) {
        return kNoMemoryText;
    }
    text_ = static_cast<VWideString&&>(result);
    return nullptr;
}

// Orders by code units and, unlike the operators, does not release the right operand.
TZKError VQSString::Compare(VQSValueServices*, std::int32_t* result, std::int32_t code, VQSObject* right) {
    VQSObject* value = GetRealObject(right);
    if (value == nullptr) return "比較元オブジェクトが存在しません。";
    if (value->GetTypeTag() != kQSTypeString) return "定義されていない String 型の比較です。";
    const std::int32_t order = CompareUnits(text_, static_cast<VQSString*>(value)->text_);
    bool truth;
    switch (code) {
        case kQSCompareNotEqual:
            truth = order != 0;
            break;
        case kQSCompareEqual:
            truth = order == 0;
            break;
        case kQSCompareLess:
            truth = order < 0;
            break;
        case kQSCompareLessEqual:
            truth = order <= 0;
            break;
        case kQSCompareGreater:
            truth = order > 0;
            break;
        case kQSCompareGreaterEqual:
            truth = order >= 0;
            break;
        default:
            // An unknown code is no error, but *result keeps what the caller put there.
            return nullptr;
    }
    *result = static_cast<std::int32_t>(truth ? kQSTrue : kQSFalse);
    return nullptr;
}

TZKError VQSString::Save(TZKFileObject* file, VQSValueServices*) {
    return WriteRecordText(file, text_) ? nullptr : "文字列の書き出しに失敗しました。";
}

// The length is checked against the bytes left in the file before anything is allocated.
TZKError VQSString::Load(TZKFileObject* file, VQSValueServices*) {
    std::int32_t length = 0;
    if (!ReadRecordInt32(file, &length) || length < 0) return kReadFailed;
    if (!ReadRecordUnits(file, length, &text_)) {
        // Drops whatever was read in part; a failure at the length above leaves the former text
        // instead.
        text_.FreeBuffer();
        return kReadFailed;
    }
    return nullptr;
}

std::int32_t VQSString::DumpObject(VStreamBuffer* buffer, std::int32_t, VQSValueServices*) {
    const std::int32_t length = text_.GetLength();
    VString line("length = ");
    line.Append(VString::VStringFromInteger(length, 0));
    line.AppendText(", \"");
    // A text of 40 units shows "length = 40", its first 32 units and the ellipsis.
    line.Append(VString::VStringFromWideText(text_.GetText(), std::min(length, kDumpUnits)));
    if (length > kDumpUnits) line.AppendText("…");
    line.AppendText("\"");
    buffer->Write(line.GetText(), static_cast<std::uint32_t>(line.GetLength()));
    return 0;
}
