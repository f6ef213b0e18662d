/*
 * Converts between script text and numbers: the readers run a text stream over the string's
 * characters, while IntegerText builds its decimal digits backwards.
 */
#include "foundation/format/stream_wide_string.h"
#include "foundation/text/wide_string.h"
#include "script/runtime/values/qs_number_support.h"

// Script source reads its numbers with the text stream's readers, radix detected from a suffix.

std::int64_t ReadIntegerText(const VWideString& text) {
    VStreamWideString stream(text.GetData(), text.GetLength());
    return stream.GetInteger64(0);
}

double ReadRealText(const VWideString& text) {
    VStreamWideString stream(text.GetData(), text.GetLength());
    return stream.GetRealNumber(0);
}

VWideString IntegerText(std::int64_t value) {
    // The longest result, 19 digits and a sign, takes 20 units.
    char16_t digits[24];
    char16_t* first = digits + sizeof digits / sizeof digits[0];
    std::uint64_t magnitude = static_cast<std::uint64_t>(value);
    // Negating as unsigned also covers the lowest value, whose magnitude 9223372036854775808 does
    // not fit a signed 64-bit number.
    if (value < 0) magnitude = 0 - magnitude;
    do {
        *--first = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--first = u'-';
    return VWideString::VWideStringWithLength(first, static_cast<std::int32_t>(digits + 24 - first));
}
