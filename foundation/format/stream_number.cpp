// The number readers of the text stream. One syntax serves configuration values, description
// attributes and script constants: an optional sign (blanks may follow it), then digits with at
// most one full stop, or digits closed by a radix suffix O (8), T (10), H (16) or B (2) in either
// case. A number starts with a digit or a full stop, so a hexadecimal value that starts with a
// letter needs a leading 0.
#include <charconv>
#include <cstdint>
#include <string>

#include "foundation/format/stream_wide_string.h"

namespace {

// 0-15 for 0-9, A-F and a-f; -1 otherwise.
std::int32_t HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

bool IsDecimalDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool IsRadixSuffix(char16_t c) {
    switch (c) {
        case u'B':
        case u'b':
        case u'O':
        case u'o':
        case u'T':
        case u't':
        case u'H':
        case u'h':
            return true;
        default:
            return false;
    }
}

char16_t Upper(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 0x20) : c;
}

}  // namespace

std::int32_t VStreamWideString::GetNumberRadix() {
    const std::uint32_t start = position_;
    if (SkipSpace() != 0) return -1;
    char16_t c = ReadChar();
    if (c == u'+' || c == u'-') {
        if (SkipSpace() != 0) {
            position_ = start;
            return -1;
        }
        c = ReadChar();
    }
    if (c != u'.' && !IsDecimalDigit(c)) {
        position_ = start;
        return -1;
    }
    // The run of hexadecimal digits with at most one full stop that starts with c.
    std::int32_t before = -1;  // the largest digit value before the run's last character
    std::int32_t last = HexValue(c);
    char16_t lastChar = c;
    bool stop = c == u'.';
    while (!IsAtEnd()) {
        const char16_t next = data_[position_];
        const std::int32_t value = HexValue(next);
        if (value < 0 && (next != u'.' || stop)) break;
        stop = stop || next == u'.';
        before = std::max(before, last);
        last = value;
        lastChar = next;
        ++position_;
    }
    const char16_t after = IsAtEnd() ? lastChar : data_[position_];
    position_ = start;
    const std::int32_t largest = std::max(before, last);
    if (before < 0 && largest < 0) return -1;
    const char16_t suffix = Upper(after);
    if (before < 8 && suffix == u'O') return 8;
    if (before < 10 && suffix == u'T') return 10;
    if (before < 16 && suffix == u'H') return 16;
    if (before < 2 && Upper(lastChar) == u'B') return 2;
    if ((IsDecimalDigit(lastChar) || lastChar == u'.') && before < 10) return 0;
    return -1;
}

bool VStreamWideString::StartNumber(std::int32_t* radix, bool* negative) {
    if (*radix == 0) {
        *radix = GetNumberRadix();
        if (*radix < 0) return false;
        if (*radix == 0) *radix = 10;
    }
    if (SkipSpace() != 0) return false;
    const char16_t sign = PeekChar();
    if (sign == u'+' || sign == u'-') {
        *negative = sign == u'-';
        ++position_;
        if (SkipSpace() != 0) return false;
    }
    return true;
}

double VStreamWideString::GetRealNumber(std::int32_t radix) {
    bool negative = false;
    if (!StartNumber(&radix, &negative)) return 0.0;
    double value = 0.0;
    double weight = 1.0;
    bool fraction = false;
    // Decimal text is converted with one correct rounding: weights of 0.1, 0.01, … added digit by
    // digit miss by a unit in the last place (0.75 would read as 0.7500000000000001).
    std::string decimal;
    while (!IsAtEnd()) {
        const char16_t c = data_[position_];
        if (c == u'.') {
            if (fraction) break;
            fraction = true;
            decimal += '.';
            ++position_;
            continue;
        }
        const std::int32_t digit = HexValue(c);
        if (digit < 0 || digit >= radix) break;
        if (fraction) {
            weight *= 1.0 / radix;
            value += digit * weight;
        } else {
            value = value * radix + digit;
        }
        decimal += static_cast<char>('0' + digit);
        ++position_;
    }
    if (radix == 10 && decimal.size() > (fraction ? 1u : 0u)) {
        std::from_chars(decimal.data(), decimal.data() + decimal.size(), value, std::chars_format::fixed);
    }
    if (IsRadixSuffix(PeekChar())) ++position_;
    return negative ? -value : value;
}

std::int64_t VStreamWideString::GetInteger64(std::int32_t radix) {
    bool negative = false;
    if (!StartNumber(&radix, &negative)) return 0;
    // Unsigned arithmetic wraps the way the value is defined to, without overflow.
    std::uint64_t value = 0;
    while (!IsAtEnd()) {
        const std::int32_t digit = HexValue(data_[position_]);
        if (digit < 0 || digit >= radix) break;
        value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
        ++position_;
    }
    if (IsRadixSuffix(PeekChar())) ++position_;
    if (negative) value = 0 - value;
    return static_cast<std::int64_t>(value);
}

std::int32_t VStreamWideString::GetInteger(std::int32_t radix) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(GetInteger64(radix)));
}
