#include "script/runtime/values/qs_integer.h"

#include <atomic>
#include <cmath>

#include "foundation/text/narrow_string.h"
#include "foundation/stream/stream_buffer.h"
#include "script/runtime/values/qs_value_services.h"
#include "script/runtime/values/qs_number_support.h"
#include "script/runtime/values/qs_record_io.h"
#include "script/runtime/values/qs_real.h"
#include "script/runtime/values/qs_string.h"

namespace {

constexpr const char* kMissingSource = "代入元オブジェクトが存在しません。";
constexpr const char* kDivisionByZero = "零除算エラー。\n";

// The processor's conversion of a double to a 64-bit integer under the default rounding mode:
// to the nearest, ties to even; NaN and values outside the range give 0x8000000000000000.
std::int64_t RoundToInteger(double value) {
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (!(value >= -kLimit && value < kLimit)) return INT64_MIN;
    return std::llrint(value);
}

std::atomic<VQSInteger::FilePositionReader> filePositionReader{nullptr};

// The value of an Integer or a String operand (the String's text read as a number); false for
// every other type.
bool ReadNumber(VQSObject* operand, std::int64_t* value) {
    switch (operand->GetTypeTag()) {
        case kQSTypeInteger:
            *value = static_cast<VQSInteger*>(operand)->GetValue();
            return true;
        case kQSTypeString:
            *value = ReadIntegerText(static_cast<VQSString*>(operand)->GetText());
            return true;
        default:
            return false;
    }
}

// ReadNumber, and a File as its position (assignment and operators take Files, comparisons do
// not).
bool ReadOperand(VQSObject* operand, std::int64_t* value) {
    if (ReadNumber(operand, value)) return true;
    VQSFile* file = VQSFileCast(operand);
    if (file == nullptr) return false;
    const VQSInteger::FilePositionReader reader = filePositionReader.load();
    *value = reader != nullptr ? reader(file) : 0;
    return true;
}

// Truth of the right operand of the logical operators: a String is true when it is not empty
// (its text is not read as a number), anything else when its value is not zero.
bool ReadTruth(VQSObject* operand, bool* truth) {
    if (operand->GetTypeTag() == kQSTypeString) {
        *truth = !static_cast<VQSString*>(operand)->GetText().IsEmpty();
        return true;
    }
    std::int64_t value = 0;
    if (!ReadOperand(operand, &value)) return false;
    *truth = value != 0;
    return true;
}

// Two's-complement arithmetic on the bit patterns, so that overflow wraps instead of being
// undefined.
std::int64_t Wrap(std::uint64_t bits) {
    return static_cast<std::int64_t>(bits);
}
std::uint64_t Bits(std::int64_t value) {
    return static_cast<std::uint64_t>(value);
}

}  // namespace

VQSInteger::VQSInteger(std::int64_t value, std::uint64_t mask) : value_(0), mask_(mask) {
    SetTypeTag(kQSTypeInteger);
    SetPoolable(true);
    SetValue(value);
}

void VQSInteger::SetFilePositionReader(FilePositionReader reader) {
    filePositionReader.store(reader);
}

const char16_t* VQSInteger::GetTypeName() const {
    return u"Integer";
}

VQSObject* VQSInteger::Duplicate() {
    return new VQSInteger(value_);
}

TZKError VQSInteger::Assign(VQSValueServices* context, VQSObject* source) {
    VQSObject* operand = GetRealObject(source);
    if (operand == nullptr) return kMissingSource;
    std::int64_t value = 0;
    if (operand->GetTypeTag() == kQSTypeReal) {
        value = RoundToInteger(static_cast<VQSReal*>(operand)->GetValue());
    } else if (!ReadOperand(operand, &value)) {
        return "定義されていない Integer 型への代入操作です。";
    }
    SetValue(value);
    context->FreeObject(source);
    return nullptr;
}

TZKError VQSInteger::UnaryOperate(VQSValueServices*, std::int32_t code) {
    switch (code) {
        case kQSUnaryPlus:
            break;
        case kQSUnaryNegate:
            SetValue(Wrap(0 - Bits(value_)));
            break;
        case kQSUnaryNot:
            SetValue(~value_);
            break;
        case kQSUnaryLogicalNot:
            SetValue(value_ == 0 ? kQSTrue : kQSFalse);
            break;
        default:
            return "Integer 型に未定義の単項演算子です。";
    }
    return nullptr;
}

TZKError VQSInteger::BinaryOperate(VQSValueServices* context, std::int32_t code, VQSObject* right) {
    VQSObject* operand = GetRealObject(right);
    if (operand == nullptr) return kMissingSource;
    if (operand->GetTypeTag() == kQSTypeReal) {
        // The operation is done in Real: the result is a Real left in the operation result.
        VQSObject* real = context->NewRealValue(static_cast<double>(value_));
        if (real == nullptr) return kNoMemoryText;
        SetOperationResult(real);
        const TZKError error = real->BinaryOperate(context, code, right);
        if (error != nullptr) SetOperationResult(nullptr);
        return error;
    }
    constexpr const char* kUnknownType = "定義されていない Integer 型への変換操作です。";
    std::int64_t result;
    if (code == kQSBinaryLogicalAnd || code == kQSBinaryLogicalOr) {
        bool truth = false;
        if (!ReadTruth(operand, &truth)) return kUnknownType;
        const bool left = value_ != 0;
        result = (code == kQSBinaryLogicalAnd ? left && truth : left || truth) ? kQSTrue : kQSFalse;
    } else {
        std::int64_t v = 0;
        if (!ReadOperand(operand, &v)) return kUnknownType;
        switch (code) {
            case kQSBinaryAdd:
                result = Wrap(Bits(value_) + Bits(v));
                break;
            case kQSBinarySubtract:
                result = Wrap(Bits(value_) - Bits(v));
                break;
            case kQSBinaryMultiply:
                result = Wrap(Bits(value_) * Bits(v));
                break;
            case kQSBinaryDivide:
                if (v == 0) return kDivisionByZero;
                // The most negative value divided by -1 has no 64-bit quotient: it stays as it is.
                result = v == -1 ? Wrap(0 - Bits(value_)) : value_ / v;
                break;
            case kQSBinaryModulo:
                if (v == 0) return kDivisionByZero;
                result = v == -1 ? 0 : value_ % v;
                break;
            case kQSBinaryAnd:
                result = value_ & v;
                break;
            case kQSBinaryOr:
                result = value_ | v;
                break;
            case kQSBinaryXor:
                result = value_ ^ v;
                break;
            default:
                return "未定義の二項演算子です。";
        }
    }
    SetValue(result);
    context->FreeObject(right);
    return nullptr;
}

TZKError VQSInteger::Compare(VQSValueServices*, std::int32_t* result, std::int32_t code, VQSObject* right) {
    VQSObject* operand = GetRealObject(right);
    if (operand == nullptr) return kMissingSource;
    if (operand->GetTypeTag() == kQSTypeReal) {
        CompareNumbers(code, static_cast<double>(value_), static_cast<VQSReal*>(operand)->GetValue(), result);
        return nullptr;
    }
    std::int64_t v = 0;
    if (!ReadNumber(operand, &v)) return "定義されていない Integer 型への変換です。";
    CompareNumbers(code, value_, v, result);
    return nullptr;
}

TZKError VQSInteger::Save(TZKFileObject* file, VQSValueServices*) {
    if (!WriteRecordWord64(file, Bits(value_)) || !WriteRecordWord64(file, mask_)) {
        return "整数値の保存に失敗しました。";
    }
    return nullptr;
}

// Both fields are read before either is stored, so a short record changes nothing.
TZKError VQSInteger::Load(TZKFileObject* file, VQSValueServices*) {
    std::uint64_t value = 0;
    std::uint64_t mask = 0;
    if (!ReadRecordWord64(file, &value) || !ReadRecordWord64(file, &mask)) {
        return "整数値の読み込みに失敗しました。";
    }
    value_ = Wrap(value);
    mask_ = mask;
    return nullptr;
}

std::int32_t VQSInteger::DumpObject(VStreamBuffer* buffer, std::int32_t, VQSValueServices*) {
    VString text;
    if (value_ >= -65536 && value_ <= 65536) {
        text = VString::VStringFromInteger(static_cast<std::int32_t>(value_), 0);
    } else {
        VString hex;
        hex.FormatHex(Bits(value_), 0);
        text = ConcatTextAndString("0", hex).ConcatText("H");
    }
    buffer->Write(text.GetText(), static_cast<std::uint32_t>(text.GetLength()));
    return 0;
}
