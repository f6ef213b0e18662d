// The pieces of expression text that the expression compiler and the constant evaluator read
// alike: number literals, quoted texts and operator precedence, and the messages they share.
#pragma once
#include <cstdint>

#include "foundation/core/error.h"
#include "foundation/text/narrow_string.h"
#include "foundation/text/wide_string.h"
#include "script/compiler/source_stream.h"

struct OperatorInfo;

// One array, so that its address tells the scanner's failure from any other message.
extern const char kUndefinedOperatorMessage[];
inline constexpr const char* kUnclosedQuoteMessage = "文字列がクォーテーションで閉じられていません。";
inline constexpr const char* kUnclosedParenthesisMessage = "'(' に対応する ')' が見つかりません。";
inline constexpr const char* kUnclosedBraceMessage = "'{' に対応する '}' が見つかりません。";
inline constexpr const char* kNoMacroResultMessage = "マクロ関数に返り値がありません。";
inline constexpr const char* kInvalidOperatorMessage = "不正な演算子です。";
inline constexpr const char* kCompileWithoutArgumentMessage = "@compile マクロ関数に引数がありません。";
inline constexpr const char* kNoMemoryMessage = kNoMemoryText;

// The storage class that resolves a name at compile time (and fails as a space at run time), and
// the first tag of the structure types in the type-name table.
constexpr std::int32_t kStorageAuto = 5;
constexpr std::int32_t kFirstStructureTag = 8;

// Leaves one level of expression nesting when it goes out of scope.
class NestingLevel {
public:
    explicit NestingLevel(std::int32_t* depth) : depth_(depth) {}
    ~NestingLevel() { --*depth_; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

private:
    std::int32_t* depth_;
};

struct NumberLiteral {
    bool real = false;  // a full stop lies within the number's text
    double realValue = 0.0;
    std::int64_t integer = 0;
};

// Reads the number that GetNumberRadix found at the position (radix as it answered). A decimal
// integer must lie in the signed 64-bit range and one with a radix suffix in 64 bits, else the
// result is a message and the stream stays after the number.
TZKError ReadNumberLiteral(VQSSourceStream* stream, std::int32_t radix, NumberLiteral* number);

// At an opening quotation mark or apostrophe: the text up to the same unescaped mark, escapes
// decoded; the stream passes the closing mark. A text that is not closed is a message.
TZKError ReadQuotedText(VQSSourceStream* stream, VWideString* text);

// After the opening bracket of "(element, ...)" or "{element, ...}": each element is read by the
// action up to a comma or the closing bracket, which the stream then passes. The closing bracket
// alone is an empty list; anything else after an element gives the unclosed message.
template <typename ReadElement>
TZKError ReadBracketedList(VQSSourceStream* stream, char16_t closing, const char* unclosed,
                           ReadElement readElement) {
    const char16_t separators[] = {u',', closing, 0};
    if (stream->ReadCharOf(separators + 1) != 0) return nullptr;
    for (;;) {
        if (TZKError error = readElement()) return error;
        const char16_t separator = stream->ReadCharOf(separators);
        if (separator == closing) return nullptr;
        if (separator != u',') return unclosed;
    }
}

// A larger number binds tighter: 12 member and index, 11 unary + and -, 10 * / mod, 9 + -,
// 8 not and lnot, 7 and, 6 or, 5 xor, 4 comparisons, 3 land, 2 lor, 1 assignments.
std::int32_t GetOperatorPrecedence(const OperatorInfo& info);

// before + the name (converted through the narrow code page) + after.
VString ComposeNameText(const char* before, const VWideString& name, const char* after);

// The character is one of the NUL-terminated set (a null set holds nothing).
bool IsOneOf(char16_t c, const char16_t* set);
