/*
 * Reads number and quoted literals from the source stream, ranks operators by how tightly they
 * bind, and builds messages around a name. A number first tries a short path for plain decimal
 * digits; what that declines is read as a real to find its extent and, if it holds no full stop,
 * read again as an integer and checked for range. The two literal readers answer null on success
 * and a message on failure. Nothing is kept between calls: the stream's position is the only state
 * they share.
 */
#include "script/compiler/expression_text.h"

#include <limits>

#include "foundation/text/text_escapes.h"
#include "script/compiler/compiler_records.h"
#include "script/compiler/source_stream.h"

namespace {

constexpr const char* kIntegerRangeMessage = "整数の定数が 64 ビットで表せる範囲を超えています。";

// Accepts hexadecimal digits whatever the radix, so the caller must still hold the result against
// its base: 'F' gives 15 here, which ends a decimal number in FitsInteger.
std::int32_t DigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

// The integer reader wraps; this reads the same digits again and tells whether the value fits:
// decimal numbers the signed range, numbers with a radix suffix 64 bits of any pattern.
bool FitsInteger(const char16_t* text, std::uint32_t length, std::int32_t radix) {
    std::uint32_t i = 0;
    while (i < length && VStreamWideString::IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < length && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    while (i < length && VStreamWideString::IsBlank(text[i])) ++i;
    const std::uint32_t base = radix == 0 ? 10 : static_cast<std::uint32_t>(radix);
    std::uint64_t magnitude = 0;
    for (; i < length; ++i) {
        const std::int32_t digit = DigitValue(text[i]);
        if (digit < 0 || static_cast<std::uint32_t>(digit) >= base) break;
        // Tested before multiplying, because the unsigned product would wrap unnoticed. In base
        // 16, after sixteen F digits magnitude is 2^64 - 1, which is above (2^64 - 1 - 15) / 16,
        // so a seventeenth F is refused.
        if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / base) return false;
        magnitude = magnitude * base + static_cast<std::uint32_t>(digit);
    }
    if (base != 10) return true;
    const std::uint64_t largest = std::uint64_t{1} << 63;
    // The negative side reaches one further: -9223372036854775808 passes, 9223372036854775808 does
    // not.
    return negative ? magnitude <= largest : magnitude < largest;
}

bool IsAsciiLetterOrDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Most literals are a few decimal digits: those read here at once, as the general readers would
// read them. Digits followed by a full stop or a letter (a radix suffix), or too many to fit
// surely, are left to the general readers (false).
bool ReadShortDecimal(VQSSourceStream* stream, NumberLiteral* number) {
    constexpr std::uint32_t kMostDigits = 18;  // below 2^63 whatever they are
    const char16_t* text = stream->GetText();
    const auto length = static_cast<std::uint32_t>(stream->GetLength());
    const std::uint32_t start = stream->GetPosition();
    std::uint32_t end = start;
    std::int64_t value = 0;
    while (end < length && end - start <= kMostDigits && text[end] >= u'0' && text[end] <= u'9') {
        value = value * 10 + (text[end] - u'0');
        ++end;
    }
    if (end == start || end - start > kMostDigits) return false;
    if (end < length && (text[end] == u'.' || IsAsciiLetterOrDigit(text[end]))) return false;
    number->integer = value;
    number->realValue = static_cast<double>(value);
    // The stream moves only on success; after false it still stands on the first digit, where the
    // general readers must start.
    stream->SetPosition(end);
    return true;
}

}  // namespace

const char kUndefinedOperatorMessage[] = "定義されていない演算子が指定されました。";

TZKError ReadNumberLiteral(VQSSourceStream* stream, std::int32_t radix, NumberLiteral* number) {
    stream->SkipSpace();
    const std::uint32_t start = stream->GetPosition();
    *number = NumberLiteral{};
    if (radix == 0 && ReadShortDecimal(stream, number)) return nullptr;
    number->realValue = stream->GetRealNumber(radix);
    const std::uint32_t end = stream->GetPosition();
    const char16_t* text = stream->GetText();
    for (std::uint32_t i = start; i < end; ++i) {
        if (text[i] == u'.') number->real = true;
    }
    if (number->real) return nullptr;
    // The real reader has already passed the number, so the stream goes back for the integer
    // reader, which keeps all 64 bits where a double is exact only up to 2^53.
    stream->SetPosition(start);
    number->integer = stream->GetInteger64(radix);
    return FitsInteger(text + start, stream->GetPosition() - start, radix) ? nullptr : kIntegerRangeMessage;
}

TZKError ReadQuotedText(VQSSourceStream* stream, VWideString* text) {
    const char16_t quote = stream->ReadChar();
    const std::uint32_t start = stream->GetPosition();
    stream->SkipToChar(quote);
    // The skip may also have stopped at the end of the text, so the mark itself must be seen;
    // until then the caller's text is left untouched.
    if (stream->PeekChar() != quote) return kUnclosedQuoteMessage;
    *text = VWideString::VWideStringWithLength(stream->GetText() + start,
                                               static_cast<std::int32_t>(stream->GetPosition() - start));
    stream->ReadChar();
    return DecodeEscapeSequences(*text) == nullptr ? nullptr : kNoMemoryMessage;
}

std::int32_t GetOperatorPrecedence(const OperatorInfo& info) {
    // Binary codes: + - * / mod and or xor land lor.
    static constexpr std::int32_t kBinary[] = {9, 9, 10, 10, 10, 7, 6, 5, 3, 2};
    switch (info.kind) {
        case OperatorInfo::kAssign:
            return 1;
        case OperatorInfo::kMember:
        case OperatorInfo::kIndex:
            return 12;
        case OperatorInfo::kCompare:
            return 4;
        case OperatorInfo::kUnary:
            // Unary codes 0 and 1 bind tighter than multiplication, the others looser than
            // addition: with a "not" before a + b, the sum (9) is taken before the operator (8).
            return info.unaryCode <= 1 ? 11 : 8;
        default:
            // A code outside the table ranks 0, below even assignment.
            return info.code >= 0 && info.code < 10 ? kBinary[info.code] : 0;
    }
}

bool IsOneOf(char16_t c, const char16_t* set) {
    // Refusing 0 keeps the set's own terminator from counting as a member.
    if (set == nullptr || c == 0) return false;
    for (; *set != 0; ++set) {
        if (*set == c) return true;
    }
    return false;
}

VString ComposeNameText(const char* before, const VWideString& name, const char* after) {
    VString text(before);
    text.Append(VString::VStringFromWideText(name.GetText(), -1));
    text.AppendText(after);
    return text;
}
