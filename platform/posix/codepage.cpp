/*
 * Converts text between CP932, UTF-16 and UTF-8. The CP932 directions look codes up in tables and
 * go over the input twice, first to count the output and then to write it, so a call without a
 * destination just measures. The UTF-8 directions work on the bits alone, and AnsiToUtf8 and
 * Utf8ToAnsi chain the two kinds through UTF-16. Input that has no counterpart is replaced by a
 * substitute character instead of failing the call.
 */
#include "platform/codepage.h"

#include <cstdint>

namespace platform {

namespace {

constexpr char16_t kUndefinedWide = 0x30FB;
constexpr char kUndefinedNarrow = '?';

// CP932 as tables generated from the system converter when the program is built: code -> UTF-16
// for every single byte and every lead/trail pair, and UTF-16 -> code for the way back. Being
// constant data, they cost nothing at start-up and are safe to read inside a fault handler.
#include "cp932_tables.inc"

constexpr bool IsLead(unsigned char b) {
    // Bytes 0xA0 to 0xDF lie between the two ranges and are read as single-byte characters.
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

}  // namespace

bool IsAnsiLeadByte(unsigned char byte) {
    return IsLead(byte);
}

// Returns the units written, or the units needed when destination is null or capacity is 0. A null
// source, an empty input and a buffer that is too small all give 0, and in the last case nothing
// is written.
int AnsiToWide(const char* source, int sourceLength, char16_t* destination, int capacity) {
    if (source == nullptr) return 0;
    std::size_t n = 0;
    if (sourceLength < 0) {
        while (source[n] != '\0') ++n;
        ++n;  // the NUL is converted too
    } else {
        n = static_cast<std::size_t>(sourceLength);
    }
    int count = 0;
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = static_cast<unsigned char>(source[i]);
        ++count;
        // A lead byte takes its trail byte with it, and one at the very end counts alone. The
        // bytes 0x82 0xA0 0x41 therefore count as 2 units. The writing loop must step in the same
        // way, or it would not match this count.
        i += (IsLead(b) && i + 1 < n) ? 2 : 1;
    }
    if (destination == nullptr || capacity == 0) return count;
    if (count > capacity) return 0;
    int out = 0;
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = static_cast<unsigned char>(source[i]);
        char16_t w;
        if (IsLead(b)) {
            if (i + 1 < n) {
                // Lead and trail form one index, 0x82 and 0xA0 giving 0x82A0. The unsigned cast
                // keeps a trail byte above 0x7F from turning negative.
                w = kCp932Pair[b << 8 | static_cast<unsigned char>(source[i + 1])];
                i += 2;
            } else {
                w = 0;
                i += 1;
            }
            if (w == 0) w = kUndefinedWide;
        } else {
            w = kCp932Single[b];
            // A 0 in the table means no character, except for byte 0, which is a real NUL.
            if (w == 0 && b != 0) w = kUndefinedWide;
            i += 1;
        }
        destination[out++] = w;
    }
    return out;
}

int WideToAnsi(const char16_t* source, int sourceLength, char* destination, int capacity) {
    if (source == nullptr) return 0;
    std::size_t n = 0;
    if (sourceLength < 0) {
        while (source[n] != 0) ++n;
        ++n;
    } else {
        n = static_cast<std::size_t>(sourceLength);
    }
    int count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // A reverse code of 0 marks a unit without a CP932 form; it counts as one byte, the room
        // its "?" needs. Only a source unit of 0 is a true NUL.
        const std::uint16_t code = source[i] == 0 ? 0 : kCp932Reverse[source[i]];
        count += code > 0xFF ? 2 : 1;
    }
    if (destination == nullptr || capacity == 0) return count;
    if (count > capacity) return 0;
    int out = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint16_t code = source[i] == 0 ? 0 : kCp932Reverse[source[i]];
        if (code > 0xFF) {
            // The lead byte goes first: 0x82A0 is written as 0x82, 0xA0.
            destination[out++] = static_cast<char>(code >> 8);
            destination[out++] = static_cast<char>(code & 0xFF);
        } else if (code == 0 && source[i] != 0) {
            destination[out++] = kUndefinedNarrow;
        } else {
            destination[out++] = static_cast<char>(code);
        }
    }
    return out;
}

std::string WideToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t c = text[i];
        // A high surrogate counts only together with the low one after it: 0xD83D 0xDE00 gives
        // 0x10000 + 0xF400 + 0x200 = 0x1F600, and the extra ++i skips the second unit.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone surrogate has no UTF-8 form
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // Each following byte carries six bits: 0x3042 becomes 0xE3 0x81 0x82.
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string Utf8ToWide(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        // The top bits of the first byte tell how many bytes follow; -1 marks a byte that cannot
        // begin a character, such as a stray 0x80.
        int extra = b < 0x80             ? 0
                    : (b & 0xE0) == 0xC0 ? 1
                    : (b & 0xF0) == 0xE0 ? 2
                    : (b & 0xF8) == 0xF0 ? 3
                                         : -1;
        std::uint32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        // The whole sequence must lie inside the text. The test for -1 comes first, since the cast
        // would turn it into a huge number.
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80)
                ok = false;
            else
                c = c << 6 | (t & 0x3F);
        }
        if (!ok) {
            // Only one byte is given up, so a good character behind a broken one survives: 0xE3
            // 0x41 gives 0xFFFD and then "A".
            out += static_cast<char16_t>(0xFFFD);
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(extra) + 1;
        if (c >= 0x10000) {
            // Splits the value into a surrogate pair: 0x1F600 leaves 0xF600, whose upper bits 0x3D
            // give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string AnsiToUtf8(std::string_view text) {
    std::u16string wide(
        static_cast<std::size_t>(AnsiToWide(text.data(), static_cast<int>(text.size()), nullptr, 0)), u'\0');
    // The first call measured and this one fills. The length is passed explicitly, so a NUL inside
    // the text is carried through and none is added at the end.
    if (!wide.empty())
        AnsiToWide(text.data(), static_cast<int>(text.size()), wide.data(), static_cast<int>(wide.size()));
    return WideToUtf8(wide);
}

std::string Utf8ToAnsi(std::string_view text) {
    const std::u16string wide = Utf8ToWide(text);
    std::string out(
        static_cast<std::size_t>(WideToAnsi(wide.data(), static_cast<int>(wide.size()), nullptr, 0)), '\0');
    if (!out.empty())
        WideToAnsi(wide.data(), static_cast<int>(wide.size()), out.data(), static_cast<int>(out.size()));
    return out;
}

}  // namespace platform
