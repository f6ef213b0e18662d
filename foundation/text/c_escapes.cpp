/*
 * Turns backslash escapes in a text into the characters they stand for, and writes such escapes
 * back. Both directions walk the source units from the front and hand their output to the sink
 * that BuildText supplies. The decoder's limit of three digits per numeric escape decides how the
 * encoder pads its hexadecimal ones, so the two must change together.
 */
#include <cstdint>

#include "foundation/text/text_builder.h"
#include "foundation/text/text_escapes.h"

namespace {

constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";

// The value of a digit in the radix, or -1.
int DigitValue(char16_t c, int radix) {
    // A character that is no digit keeps -1, and a digit too large for the radix becomes -1 as
    // well: '8' gives 8 in radix 16 but -1 in radix 8.
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    return value < radix ? value : -1;
}

// The character that a backslash and c stand for, or 0 when c is not a simple escape.
char16_t SimpleEscape(char16_t c) {
    switch (c) {
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        case 'v':
            return '\v';
        case 'b':
            return '\b';
        case 'a':
            return '\a';
        case 'f':
            return '\f';
        case '?':
            return '?';
        case '\\':
            return '\\';
        case '"':
            return '"';
        case '\'':
            return '\'';
        default:
            return 0;
    }
}

}  // namespace

TZKError DecodeEscapeSequences(VWideString& text) {
    const char16_t* t = text.GetText();
    const std::int32_t n = text.GetLength();
    return BuildText(text, [&](auto& sink) {
        std::int32_t i = 0;
        while (i < n) {
            const char16_t c = t[i++];
            if (c != '\\') {
                sink.Put(c);
                continue;
            }
            if (i == n) break;  // a backslash at the end is dropped
            const char16_t e = t[i];
            // Octal digits are tested before the simple escapes, so a backslash and 0 gives a NUL
            // unit.
            if (DigitValue(e, 8) >= 0 || e == 'x') {
                const int radix = e == 'x' ? 16 : 8;
                if (e == 'x') ++i;
                std::uint32_t value = 0;
                // Both radixes stop after three digits: \x41 gives 4 * 16 + 1 = 65, and \101 gives
                // 65 too. An x without digits gives 0.
                for (int digits = 0; digits < 3 && i < n && DigitValue(t[i], radix) >= 0; ++digits) {
                    value = value * radix + DigitValue(t[i++], radix);
                }
                sink.Put(static_cast<char16_t>(value));
            } else {
                const char16_t simple = SimpleEscape(e);
                sink.Put(simple != 0 ? simple : e);
                ++i;
            }
        }
    });
}

TZKError EncodeEscapeSequences(VWideString& text) {
    const char16_t* t = text.GetText();
    const std::int32_t n = text.GetLength();
    return BuildText(text, [&](auto& sink) {
        for (std::int32_t i = 0; i < n; ++i) {
            const char16_t c = t[i];
            char16_t letter = 0;
            switch (c) {
                case '\n':
                    letter = 'n';
                    break;
                case '\r':
                    letter = 'r';
                    break;
                case '\t':
                    letter = 't';
                    break;
                case '\\':
                    letter = '\\';
                    break;
                default:
                    break;
            }
            if (letter != 0) {
                sink.Put(u'\\');
                sink.Put(letter);
            } else if (c < 32 || c == '"' || c == '\'') {
                sink.Put(u'\\');
                sink.Put(u'x');
                // The decoder would read a following hexadecimal digit as part of the number. Unit
                // 1 before 'A' is therefore written \x001A, which reads back as 001 and then A;
                // \x01A would read back as the single unit 0x1A.
                if (i + 1 < n && DigitValue(t[i + 1], 16) >= 0) sink.Put(u'0');
                sink.Put(kHexDigits[c >> 4]);
                sink.Put(kHexDigits[c & 0xF]);
            } else {
                sink.Put(c);
            }
        }
    });
}
