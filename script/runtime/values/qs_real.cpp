/*
 * Gives the script's floating-point value its behaviour: assignment, arithmetic, comparison,
 * saving, loading, dumping and the elementary functions. An incoming operand is first resolved
 * with GetRealObject and then turned into a double by ReadOperand, so the operators themselves
 * work on plain doubles. Operators change the value in place, while the member functions leave it
 * alone and push a new Real on the context. A member call takes two steps, from name to number and
 * from number to handler. Errors travel as texts, and null means success.
 */
#include "script/runtime/values/qs_real.h"

#include <bit>
#include <cmath>

#include "foundation/text/narrow_string.h"
#include "foundation/stream/stream_buffer.h"
#include "script/runtime/values/qs_element_array.h"
#include "script/runtime/values/qs_value_services.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_member_table.h"
#include "script/runtime/values/qs_number_support.h"
#include "script/runtime/values/qs_record_io.h"
#include "script/runtime/values/qs_string.h"
#include "script/runtime/values/qurello_script.h"

namespace {

constexpr const char* kMissingSource = "代入元のオブジェクトが存在しません。";
constexpr const char* kUnknownConversion = "定義されていない Real 型への変換操作です。";

// The value of a Real, an Integer (to the nearest double) or a String (its text read as a
// number); false for every other type.
bool ReadOperand(VQSObject* operand, double* value) {
    // The tag alone decides the cast, so it has to agree with the object's class. For other types
    // the out value stays untouched; Assign relies on this, because it passes its own value_ as
    // the target.
    switch (operand->GetTypeTag()) {
        case kQSTypeReal:
            *value = static_cast<VQSReal*>(operand)->GetValue();
            return true;
        case kQSTypeInteger:
            *value = static_cast<double>(static_cast<VQSInteger*>(operand)->GetValue());
            return true;
        case kQSTypeString:
            *value = ReadRealText(static_cast<VQSString*>(operand)->GetText());
            return true;
        default:
            return false;
    }
}

// Pushes a pooled Real holding the value (null when memory runs out).
void PushReal(VQSValueServices* context, double value) {
    context->PushObject(context->NewRealValue(value));
}

// The members without arguments: the count checked, then the result pushed.
TZKError PushPlainResult(VQSValueServices* context, VQSElementArray* arguments, double result) {
    // The count includes slot 0, which the members here do not read, so a call without arguments
    // has a count of 1. The result was already computed by the caller and is simply dropped when
    // the check fails.
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 1, 0)) return error;
    PushReal(context, result);
    return nullptr;
}

// The members with one optional argument: without it the plain result; with it the result of
// the argument, read as a Real (a slot without a value gives the default).
template <typename Plain, typename WithArgument>
TZKError PushOptionalArgumentResult(VQSValueServices* context, VQSElementArray* arguments,
                                    double defaultValue, Plain plain, WithArgument withArgument) {
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 1, 2)) return error;
    // Leaving the argument out is not the same as passing an empty one. Log on 100 without an
    // argument gives ln 100, about 4.605; with an empty argument the base becomes 10 and the
    // result is 2.
    if (arguments->GetCount() < 2) {
        PushReal(context, plain());
        return nullptr;
    }
    double argument = defaultValue;
    // An argument that cannot be read returns here, before anything is pushed.
    if (TZKError error = VQSValueServices::GetArgReal(&argument, arguments, 1, defaultValue)) return error;
    PushReal(context, withArgument(argument));
    return nullptr;
}

}  // namespace

// The tag is what ReadOperand and the other tag switches go by, so it must be set before the
// object is handed out.
VQSReal::VQSReal(double value) : value_(value) {
    SetTypeTag(kQSTypeReal);
    SetPoolable(true);
}

const char16_t* VQSReal::GetTypeName() const {
    return u"Real";
}

// Copies the number alone. The new Real starts with an interface record of its own, so no table
// address is shared between the two.
VQSObject* VQSReal::Duplicate() {
    return new VQSReal(value_);
}

// The number is read before the source is given back, since the operand may be reachable only
// through the source. On an error the source is not freed and value_ keeps its old number.
TZKError VQSReal::Assign(VQSValueServices* context, VQSObject* source) {
    VQSObject* operand = GetRealObject(source);
    if (operand == nullptr) return kMissingSource;
    if (!ReadOperand(operand, &value_)) return "定義されていない Real 型への代入操作です。";
    context->FreeObject(source);
    return nullptr;
}

TZKError VQSReal::UnaryOperate(VQSValueServices*, std::int32_t code) {
    switch (code) {
        case kQSUnaryPlus:
            return nullptr;
        case kQSUnaryNegate:
            // Flips the sign bit, so 0.0 becomes -0.0, which still compares equal to 0.0.
            value_ = -value_;
            return nullptr;
        default:
            return "定義されていない Real 型の単項演算子です。";
    }
}

// This object is the left operand and also receives the result: 7 minus a right operand of 2
// leaves 5 here. The right operand is freed only on success; with any error it stays with the
// caller and value_ is unchanged.
TZKError VQSReal::BinaryOperate(VQSValueServices* context, std::int32_t code, VQSObject* right) {
    VQSObject* operand = GetRealObject(right);
    if (operand == nullptr) return kMissingSource;
    double v = 0.0;
    if (!ReadOperand(operand, &v)) return kUnknownConversion;
    switch (code) {
        case kQSBinaryAdd:
            value_ += v;
            break;
        case kQSBinarySubtract:
            value_ -= v;
            break;
        case kQSBinaryMultiply:
            value_ *= v;
            break;
        case kQSBinaryDivide:
            // A zero divisor is not refused. By IEEE rules 1/0 gives infinity and 0/0 gives NaN,
            // and the script carries on with that value.
            value_ /= v;
            break;
        default:
            return "定義されていない Real 型の演算です。";
    }
    context->FreeObject(right);
    return nullptr;
}

// Both sides are compared as doubles, whatever type the right one has. Unlike BinaryOperate this
// does not free the right operand, so it remains the caller's.
TZKError VQSReal::Compare(VQSValueServices*, std::int32_t* result, std::int32_t code, VQSObject* right) {
    VQSObject* operand = GetRealObject(right);
    if (operand == nullptr) return kMissingSource;
    double v = 0.0;
    if (!ReadOperand(operand, &v)) return kUnknownConversion;
    CompareNumbers(code, value_, v, result);
    return nullptr;
}

TZKError VQSReal::Save(TZKFileObject* file, VQSValueServices*) {
    // The bit pattern is stored rather than a decimal text, so every value comes back exactly,
    // including -0.0 and infinities. For 1.0 the word is 0x3FF0000000000000, written as six zero
    // bytes followed by F0 and 3F.
    if (!WriteRecordWord64(file, std::bit_cast<std::uint64_t>(value_)))
        return "実数値の書き出しに失敗しました。";
    return nullptr;
}

TZKError VQSReal::Load(TZKFileObject* file, VQSValueServices*) {
    std::uint64_t bits = 0;
    // The bits go through a local first, so a short read leaves the present value in place.
    if (!ReadRecordWord64(file, &bits)) return "実数値の読み込みに失敗しました。";
    value_ = std::bit_cast<double>(bits);
    return nullptr;
}

std::int32_t VQSReal::DumpObject(VStreamBuffer* buffer, std::int32_t, VQSValueServices*) {
    const VString text = VString::VStringFromReal(value_, 0);
    buffer->Write(text.GetText(), static_cast<std::uint32_t>(text.GetLength()));
    return 0;
}

// The number found here is what CallMemberFunction expects later, so the name table and the
// handler list there must keep the same order.
TZKError VQSReal::GetMemberFunctionIndex(VQSValueServices*, std::int32_t* number, const char16_t* name) {
    return FindMemberFunction(VQurelloScript::GetMemberTable(kQSMembersReal), number, name,
                              "定義されていないメンバ関数を呼び出しています。");
}

TZKError VQSReal::CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                     VQSElementArray* arguments) {
    // The position in this list is the member's number, from 0 for Pi to 10 for ATan. Inserting or
    // moving an entry without the same change in the Real name table would make names call the
    // wrong function.
    static const VQSMemberHandler<VQSReal> kHandlers[] = {
        &VQSReal::MemberPi,   &VQSReal::MemberAbs,  &VQSReal::MemberLog,  &VQSReal::MemberPower,
        &VQSReal::MemberSqrt, &VQSReal::MemberSin,  &VQSReal::MemberCos,  &VQSReal::MemberTan,
        &VQSReal::MemberASin, &VQSReal::MemberACos, &VQSReal::MemberATan,
    };
    return CallMemberHandler(this, kHandlers, context, number, arguments,
                             "不正なメンバ関数を呼び出そうとしています。");
}

// The value times 3.14159265359, the decimal the language has always used, not the exact pi.
TZKError VQSReal::MemberPi(VQSValueServices* context, VQSElementArray* arguments) {
    return PushPlainResult(context, arguments, value_ * 3.14159265359);
}

TZKError VQSReal::MemberAbs(VQSValueServices* context, VQSElementArray* arguments) {
    return PushPlainResult(context, arguments, std::fabs(value_));
}

// Natural logarithm, or with a base argument (10 when that argument holds nothing) the
// logarithm to that base.
TZKError VQSReal::MemberLog(VQSValueServices* context, VQSElementArray* arguments) {
    // The base is applied by dividing logarithms: for 8 and base 2 this is 2.079 / 0.693 = 3.
    // Nothing is refused: a value of 0 gives minus infinity, a negative one gives NaN, and base 1
    // divides by zero.
    return PushOptionalArgumentResult(
        context, arguments, 10.0, [this] { return std::log(value_); },
        [this](double base) { return std::log(value_) / std::log(base); });
}

// The exponent is required, but an empty slot counts as 1 and gives the value back unchanged. A
// negative value with a fractional exponent gives NaN, for example -8 with 0.5.
TZKError VQSReal::MemberPower(VQSValueServices* context, VQSElementArray* arguments) {
    double exponent = 1.0;
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 2, 0)) return error;
    if (TZKError error = VQSValueServices::GetArgReal(&exponent, arguments, 1, 1.0)) return error;
    PushReal(context, std::pow(value_, exponent));
    return nullptr;
}

// A negative value gives NaN, which is pushed like any other result and not reported as an error.
TZKError VQSReal::MemberSqrt(VQSValueServices* context, VQSElementArray* arguments) {
    return PushPlainResult(context, arguments, std::sqrt(value_));
}

// The value is taken as an angle in radians, as in Cos and Tan.
TZKError VQSReal::MemberSin(VQSValueServices* context, VQSElementArray* arguments) {
    return PushPlainResult(context, arguments, std::sin(value_));
}

TZKError VQSReal::MemberCos(VQSValueServices* context, VQSElementArray* arguments) {
    return PushPlainResult(context, arguments, std::cos(value_));
}

TZKError VQSReal::MemberTan(VQSValueServices* context, VQSElementArray* arguments) {
    return PushPlainResult(context, arguments, std::tan(value_));
}

// Gives radians from -pi/2 to pi/2. A value outside -1 to 1 gives NaN, not an error.
TZKError VQSReal::MemberASin(VQSValueServices* context, VQSElementArray* arguments) {
    return PushPlainResult(context, arguments, std::asin(value_));
}

// Gives radians from 0 to pi, with the same limits on the value as ASin.
TZKError VQSReal::MemberACos(VQSValueServices* context, VQSElementArray* arguments) {
    return PushPlainResult(context, arguments, std::acos(value_));
}

// atan of the value, or with an argument x (1 when it holds nothing) atan2(value, x): the value
// is the y coordinate.
TZKError VQSReal::MemberATan(VQSValueServices* context, VQSElementArray* arguments) {
    // The second form knows the quadrant: a value of 1 with x = -1 gives about 2.356, whereas
    // plain atan of 1 gives about 0.785. The default x of 1 makes an empty argument agree with the
    // plain form.
    return PushOptionalArgumentResult(
        context, arguments, 1.0, [this] { return std::atan(value_); },
        [this](double x) { return std::atan2(value_, x); });
}
