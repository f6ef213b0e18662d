/*
 * Builds narrow strings from texts and numbers, parses integers and joins texts. The static makers
 * for numbers start from an empty string and call the matching Format method, whose failure they
 * do not report. Each Format method works out the exact length first, asks PrepareText for room
 * and then writes the characters in place, returning false when no room was given.
 */
#include "foundation/text/narrow_string.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace {

std::int64_t PowerOfTen(std::int32_t k) {
    // k must be at most 18, since 10 to the 19th no longer fits in 64 signed bits; FormatReal
    // checks this before calling.
    std::int64_t p = 1;
    while (k-- > 0) p *= 10;
    return p;
}

// Fraction digits written exactly when 64 bits cannot hold the scaled value; a double has no non-zero digit
// beyond the 1074th, so every later digit is a zero.
constexpr int kExactFractionDigits = 1100;

// Sign, up to 309 integer digits, the point and the exact fraction digits.
constexpr int kRealTextSize = 1 + 309 + 1 + kExactFractionDigits + 16;

// Writes a value that must not be negative and returns the digit count, without a terminator.
// Digits come out lowest first and are reversed into place; the loop runs at least once, so 0
// gives "0". The largest value has 19 digits.
int WriteDecimal(char* out, std::int64_t value) {
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    std::reverse_copy(digits, digits + n, out);
    return n;
}

}  // namespace

VString VString::VStringFromText(const char* text, std::int32_t length) {
    return FromCounted(text, length);
}

VString VString::VStringFromWideText(const char16_t* text, std::int32_t count) {
    return FromConverted(text, count);
}

VString VString::VStringFromInteger(std::int32_t value, std::int32_t width) {
    VString result;
    result.FormatDecimal(value, width);
    return result;
}

VString VString::VStringFromHex(std::uint32_t value, std::int32_t width) {
    VString result;
    result.FormatHex(value, width);
    return result;
}

VString VString::VStringFromReal(double value, std::int32_t decimals) {
    VString result;
    result.FormatReal(value, decimals);
    return result;
}

bool VString::AssignWideText(const char16_t* text) {
    return AssignConverted(text, -1);
}

bool VString::FormatDecimal(std::int32_t value, std::int32_t width) {
    const bool negative = value < 0;
    // Negating as unsigned keeps INT32_MIN valid: its magnitude is 2147483648, which int32 cannot
    // hold.
    std::uint32_t magnitude =
        negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    std::int32_t digits = 1;
    if (width > 0) {
        // The sign takes one place of the width: -42 in width 5 gives "-0042". A width too small
        // keeps the low digits, so 123 in width 2 gives "23".
        digits = width - negative;
    } else {
        for (std::uint32_t m = magnitude; m >= 10; m /= 10) ++digits;
    }
    char* p = PrepareText(std::max(width, 32), negative + digits);
    if (p == nullptr) return false;
    if (negative) *p++ = '-';
    for (std::int32_t i = digits - 1; i >= 0; --i) {
        p[i] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    }
    return true;
}

bool VString::FormatHex(std::uint64_t value, std::int32_t width) {
    std::int32_t digits = 1;
    if (width > 0) {
        // A given width pads with zeros or cuts high digits: 0x1F in width 4 gives "001F", 0x123
        // in width 2 gives "23".
        digits = width;
    } else {
        for (std::uint64_t v = value; v >= 16; v >>= 4) ++digits;
    }
    char* p = PrepareText(std::max(width, 32), digits);
    if (p == nullptr) return false;
    for (std::int32_t i = digits - 1; i >= 0; --i) {
        p[i] = "0123456789ABCDEF"[value & 15];
        value >>= 4;
    }
    return true;
}

bool VString::FormatReal(double value, std::int32_t decimals) {
    char text[kRealTextSize];
    int n = 0;
    if (value < 0) text[n++] = '-';
    const double magnitude = std::fabs(value);
    // Without a positive count, nine decimals are made and the trailing zeros removed afterwards.
    const std::int32_t k = decimals > 0 ? decimals : 9;
    double scale = 1.0;
    // Past about 308 decimals the scale becomes infinite. The scaled value is then infinite, or
    // NaN for a value of 0, and both fail the comparison below and take the exact path.
    for (std::int32_t i = 0; i < k && std::isfinite(scale); ++i) scale *= 10.0;
    const double scaled = magnitude * scale + 0.5;
    std::int64_t zeros = 0;  // fraction zeros beyond the exact digits
    bool dropZeros = decimals <= 0;
    // The bound is 2 to the 63rd; converting anything larger to int64 would be undefined.
    if (scaled < 9223372036854775808.0) {
        // The integer part comes from the value rounded at the last fraction digit, the
        // fraction digits from the rest rounded to nearest.
        const auto rounded = static_cast<std::int64_t>(scaled);
        // With more than 18 decimals, a scaled value under the bound means a magnitude below 1, so
        // the integer part is 0.
        const std::int64_t integer = k <= 18 ? rounded / PowerOfTen(k) : 0;
        const std::int64_t largest = k <= 18 ? PowerOfTen(k) - 1 : INT64_MAX;
        // When rounding carries into the integer part, the rest is negative. 1.996 with 2 decimals
        // rounds to 200, so the integer is 2 and the rest -0.4, which rounds to 0 and gives
        // "2.00". The clamp keeps the fraction within its k digits.
        std::int64_t fraction = std::clamp<std::int64_t>(
            std::llrint((magnitude - static_cast<double>(integer)) * scale), 0, largest);
        n += WriteDecimal(text + n, integer);
        text[n++] = '.';
        // Filling all k places from the right keeps leading zeros: fraction 50 with k = 3 gives
        // "050".
        for (std::int32_t i = k - 1; i >= 0; --i) {
            text[n + i] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        n += k;
    } else if (std::isfinite(magnitude)) {
        // Too large for 64-bit digits at this many decimals: the exact decimal expansion.
        const int precision = std::min(k, kExactFractionDigits);
        n = static_cast<int>(
            std::to_chars(text + n, text + sizeof text, magnitude, std::chars_format::fixed, precision).ptr -
            text);
        // Digits past the exact ones are only counted here and filled in at the end, so the local
        // buffer stays bounded: 2000 decimals leave 900 zeros.
        if (decimals > 0) zeros = k - precision;
    } else {
        // Infinity and NaN are written as "0.0", negative infinity as "-0.0"; zero removal is
        // switched off to keep the last digit.
        std::memcpy(text + n, "0.0", 3);
        n += 3;
        dropZeros = false;
    }
    // The loop stops at the point at the latest, which stays: 1.5 gives "1.5" and 2 gives "2.".
    if (dropZeros) {
        while (text[n - 1] == '0') --n;
    }
    const std::int64_t length = n + zeros;
    if (length > 0x7FFFFFFF) return false;
    char* p = PrepareText(length <= 32 ? 32 : Growth(length), static_cast<std::int32_t>(length));
    if (p == nullptr) return false;
    std::memcpy(p, text, n);
    std::memset(p + n, '0', static_cast<std::size_t>(zeros));
    return true;
}

std::int32_t VString::FindChar(char c, std::int32_t start) const {
    return FindUnit(c, start);
}

std::int32_t VString::ParseInteger(bool allowSigns, bool* error) const {
    // Digits accumulate from 0x80000000, which the first digit's multiplication turns into 0,
    // so a text without digits keeps it as its result.
    std::uint32_t value = 0x80000000u;
    bool digit = false;
    bool sign = false;
    bool negative = false;
    for (std::int32_t i = 0; i < length_; ++i) {
        const auto c = static_cast<unsigned char>(data_[i]);
        // Blanks and control characters are skipped wherever they stand, even between digits: "1
        // 2" gives 12.
        if (c <= 32) continue;
        if (c >= '0' && c <= '9') {
            value = value * 10u + (c - '0');
            digit = true;
        } else if (allowSigns && !digit && !sign && (c == '+' || c == '-')) {
            sign = true;
            negative = c == '-';
        } else {
            break;
        }
    }
    if (error != nullptr) *error = !digit;
    // The text "-2147483648" gives this same result, so only the error flag tells the two apart.
    if (!digit) return INT32_MIN;
    // Values too large wrap modulo 2 to the 32nd without an error: "4294967297" gives 1.
    return static_cast<std::int32_t>(negative ? 0u - value : value);
}

VString VString::ParseFileTitle() const {
    return TitlePart();
}

VString VString::ParseFileDirectory() const {
    return DirectoryPart();
}

VString ConcatTextAndString(const char* text, const VString& string) {
    const std::size_t n = text != nullptr ? std::strlen(text) : 0;
    // A text longer than a 32-bit length can express gives an empty string; a null text counts as
    // empty.
    if (n > 0x7FFFFFFF) return VString();
    return VString::JoinUnits(text, static_cast<std::int32_t>(n), string.data_, string.length_);
}
