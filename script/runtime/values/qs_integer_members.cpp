// The Integer's member functions. The shift and rotate members follow the processor's shift
// instructions on a 64-bit pair of words: only the low 8 bits of a count are used, and counts of
// 64 to 255 shift every bit out.
#include <cstdint>

#include "script/runtime/values/qs_value_services.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_member_table.h"
#include "script/runtime/values/qs_result_values.h"
#include "script/runtime/values/qs_string.h"
#include "script/runtime/values/qurello_script.h"

namespace {

std::uint64_t ShiftCount(std::uint32_t count) {
    return count & 0xFF;
}

std::int64_t ShiftLeft(std::int64_t value, std::uint32_t count) {
    const std::uint64_t n = ShiftCount(count);
    return n >= 64 ? 0 : static_cast<std::int64_t>(static_cast<std::uint64_t>(value) << n);
}

// Arithmetic: the sign fills the bits coming in.
std::int64_t ShiftRight(std::int64_t value, std::uint32_t count) {
    const std::uint64_t n = ShiftCount(count);
    if (n >= 64) return value < 0 ? -1 : 0;
    return value >> n;
}

// The word 1 shifted left by n mod 32 as a signed 32-bit number, sign-extended: bit 31 carries
// into every bit above it.
std::int64_t BitWord(std::int32_t n) {
    return static_cast<std::int32_t>(std::uint32_t{1} << (static_cast<std::uint32_t>(n) & 31));
}

// Digits of Format: 0-9, A-F, and "?" for every digit of a base above 16.
char16_t DigitChar(std::uint64_t digit) {
    if (digit < 10) return static_cast<char16_t>(u'0' + digit);
    if (digit < 16) return static_cast<char16_t>(u'A' + (digit - 10));
    return u'?';
}

// The Format text of the value in its radix and width (see MemberFormat).
VWideString FormatInteger(std::int64_t value, std::int32_t radix, std::int32_t width) {
    std::uint64_t base = 10;
    bool isSigned = true;
    if (radix >= 2) {
        base = static_cast<std::uint64_t>(radix);
        isSigned = false;
    } else if (radix <= -2 && radix != INT32_MIN) {
        base = static_cast<std::uint64_t>(-static_cast<std::int64_t>(radix));
    }
    const bool negative = isSigned && value < 0;
    std::uint64_t magnitude = static_cast<std::uint64_t>(value);
    if (negative) magnitude = 0 - magnitude;

    // The digits from the lowest, written backwards from the end of the buffer.
    constexpr std::int32_t kMaximumWidth = 256;
    char16_t buffer[kMaximumWidth + 1];
    char16_t* const end = buffer + kMaximumWidth + 1;
    char16_t* first = end;
    do {
        *--first = DigitChar(magnitude % base);
        magnitude /= base;
    } while (magnitude != 0);

    if (width >= 1 && width <= kMaximumWidth) {
        if (end - first > width) first = end - width;
        while (end - first < width) *--first = u'0';
        if (negative) *first = u'-';
    } else if (negative) {
        *--first = u'-';
    }
    return VWideString::VWideStringWithLength(first, static_cast<std::int32_t>(end - first));
}

// The members that change the value by one count: the count, the new value stored through the
// mask, and a full-width copy of it as the result.
template <typename Change>
TZKError ChangeByCount(VQSInteger* self, VQSValueServices* context, VQSElementArray* arguments,
                       Change change) {
    std::int32_t n = 0;
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 2, 0)) return error;
    if (TZKError error = VQSValueServices::GetArgInteger(&n, arguments, 1, 0)) return error;
    self->SetValue(change(self->GetValue(), n));
    PushIntegerResult(context, self->GetValue());
    return nullptr;
}

}  // namespace

TZKError VQSInteger::GetMemberFunctionIndex(VQSValueServices*, std::int32_t* number, const char16_t* name) {
    return FindMemberFunction(VQurelloScript::GetMemberTable(kQSMembersInteger), number, name,
                              "定義されていないメンバ関数を呼び出しています。");
}

TZKError VQSInteger::CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                        VQSElementArray* arguments) {
    static const VQSMemberHandler<VQSInteger> kHandlers[] = {
        &VQSInteger::MemberChar,       &VQSInteger::MemberFormat,      &VQSInteger::MemberAbs,
        &VQSInteger::MemberTestBit,    &VQSInteger::MemberSetBit,      &VQSInteger::MemberResetBit,
        &VQSInteger::MemberRotateLeft, &VQSInteger::MemberRotateRight, &VQSInteger::MemberShiftLeft,
        &VQSInteger::MemberShiftRight,
    };
    return CallMemberHandler(this, kHandlers, context, number, arguments,
                             "不正なメンバ関数を呼び出そうとしました。");
}

TZKError VQSInteger::MemberChar(VQSValueServices* context, VQSElementArray* arguments) {
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 1, 0)) return error;
    // One unit, even a NUL, so the text is set by character and not from a terminated text.
    auto* result = static_cast<VQSString*>(context->AllocateObject(kQSTypeString));
    if (result != nullptr && !result->GetText().AssignChar(static_cast<char16_t>(value_ & 0xFFFF))) {
        context->FreeObject(result);
        result = nullptr;
    }
    context->PushObject(result);
    return nullptr;
}

// Radix 2 or more: the value as an unsigned number in that base. Radix -1 to 1 (and the smallest
// 32-bit number): signed decimal. Radix -2 or less: signed in base -radix. A width of 1 to 256
// gives exactly that many characters (the lowest digits, zero-padded, a "-" in front of a
// negative value replacing the first); any other width gives the whole number.
TZKError VQSInteger::MemberFormat(VQSValueServices* context, VQSElementArray* arguments) {
    std::int32_t radix = 0;
    std::int32_t width = 0;
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 1, 3)) return error;
    if (TZKError error = VQSValueServices::GetArgInteger(&radix, arguments, 1, 0)) return error;
    if (TZKError error = VQSValueServices::GetArgInteger(&width, arguments, 2, 0)) return error;
    PushStringResult(context, FormatInteger(value_, radix, width).GetText());
    return nullptr;
}

TZKError VQSInteger::MemberAbs(VQSValueServices* context, VQSElementArray* arguments) {
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 1, 0)) return error;
    const std::uint64_t bits = static_cast<std::uint64_t>(value_);
    PushIntegerResult(context, static_cast<std::int64_t>(value_ < 0 ? 0 - bits : bits));
    return nullptr;
}

TZKError VQSInteger::MemberTestBit(VQSValueServices* context, VQSElementArray* arguments) {
    std::int32_t n = 0;
    if (TZKError error = VQSValueServices::CheckArgumentCount(arguments, 2, 0)) return error;
    if (TZKError error = VQSValueServices::GetArgInteger(&n, arguments, 1, 0)) return error;
    const bool set = n >= 0 && n < 64 && ((static_cast<std::uint64_t>(value_) >> n) & 1) != 0;
    PushIntegerResult(context, set ? kQSTrue : kQSFalse);
    return nullptr;
}

TZKError VQSInteger::MemberSetBit(VQSValueServices* context, VQSElementArray* arguments) {
    return ChangeByCount(this, context, arguments,
                         [](std::int64_t value, std::int32_t n) { return value | BitWord(n); });
}

TZKError VQSInteger::MemberResetBit(VQSValueServices* context, VQSElementArray* arguments) {
    return ChangeByCount(this, context, arguments,
                         [](std::int64_t value, std::int32_t n) { return value & ~BitWord(n); });
}

TZKError VQSInteger::MemberRotateLeft(VQSValueServices* context, VQSElementArray* arguments) {
    return ChangeByCount(this, context, arguments, [](std::int64_t value, std::int32_t n) {
        const auto count = static_cast<std::uint32_t>(n);
        return ShiftLeft(value, count) | ShiftRight(value, 64 - count);
    });
}

TZKError VQSInteger::MemberRotateRight(VQSValueServices* context, VQSElementArray* arguments) {
    return ChangeByCount(this, context, arguments, [](std::int64_t value, std::int32_t n) {
        const auto count = static_cast<std::uint32_t>(n);
        return ShiftLeft(value, 64 - count) | ShiftRight(value, count);
    });
}

TZKError VQSInteger::MemberShiftLeft(VQSValueServices* context, VQSElementArray* arguments) {
    return ChangeByCount(this, context, arguments, [](std::int64_t value, std::int32_t n) {
        return ShiftLeft(value, static_cast<std::uint32_t>(n));
    });
}

TZKError VQSInteger::MemberShiftRight(VQSValueServices* context, VQSElementArray* arguments) {
    return ChangeByCount(this, context, arguments, [](std::int64_t value, std::int32_t n) {
        return ShiftRight(value, static_cast<std::uint32_t>(n));
    });
}
