/*
 * Converts single codes between the Japanese encodings by arithmetic or table lookup, and whole
 * texts between Shift-JIS and UTF-16 on top of that. JIS is the meeting point: Shift-JIS text goes
 * through ShiftJISToJIS before the table lookup, and UTF-16 text goes through the other table and
 * then JISToShiftJIS. In both tables 0 means unmapped, so codes below 0x80, among them NUL, are
 * handled before any lookup result is judged.
 */
#include "foundation/text/char_codes.h"

#include <climits>
#include <cstring>
#include <string>

#include "foundation/text/jis_tables.h"

namespace {

constexpr char16_t kUnmappedUnit = u'?';
constexpr char kUnmappedByte = '?';

// A byte with bit 7 set outside the half-width katakana starts a double-byte character.
bool IsLeadByte(unsigned b) {
    // 0xA0 is no lead byte either; it is looked up alone, finds no entry and becomes "?".
    return b >= 0x80 && (b < 0xA0 || b > 0xDF);
}

// The text's length for a count (-1: through the NUL), and the end before which a trail byte may
// lie: the terminating NUL is never taken as one.
void MeasureText(std::size_t textLength, int count, std::size_t* length, std::size_t* trailEnd) {
    // With an explicit count a NUL is ordinary text, and the last counted byte may be a trail.
    if (count >= 0) {
        *length = *trailEnd = static_cast<std::size_t>(count);
        return;
    }
    *length =
        textLength >= static_cast<std::size_t>(INT_MAX) ? static_cast<std::size_t>(INT_MAX) : textLength + 1;
    *trailEnd = *length - 1;
}

}  // namespace

std::uint16_t ShiftJISToJIS(std::uint16_t code) {
    if (code < 0x100) return code;
    const unsigned lead = code >> 8;
    unsigned trail = code & 0xFF;
    if (trail >= 0x80) --trail;  // closes the gap at 0x7F
    // Each lead byte covers two JIS rows, and the trail byte tells which. For 0x82A0 the trail
    // drops to 0x9F and the row starts as 2 * 0x82 - 0xE1 = 0x23; as 0x9F is not below 0x9E, the
    // row becomes 0x24 and the cell 0x9F - 0x7D = 0x22, giving 0x2422.
    unsigned row = (lead < 0xA0 ? 2 * lead - 0xE1 : 2 * lead - 0x161) & 0xFF;
    unsigned cell;
    if (trail < 0x9E) {
        cell = trail - 0x1F;
    } else {
        ++row;
        cell = trail - 0x7D;
    }
    return static_cast<std::uint16_t>((row & 0xFF) << 8 | (cell & 0xFF));
}

std::uint16_t JISToShiftJIS(std::uint16_t code) {
    if (code < 0x100) return code;
    const unsigned row = code >> 8;
    const unsigned cell = code & 0xFF;
    // Odd rows take the lower trail range and even rows the upper one. 0x2422 gives 0x22 + 0x7D =
    // 0x9F, then 0xA0 after the step over 0x7F, with lead byte 0x82.
    unsigned trail = (row & 1) != 0 ? cell + 0x1F : cell + 0x7D;
    if (trail >= 0x7F) ++trail;
    unsigned lead = ((row - 0x21) >> 1) + 0x81;
    // Lead bytes skip the half-width katakana: after 0x9F comes 0xA0 + 0x40 = 0xE0.
    if ((lead & 0xFF) > 0x9F) lead += 0x40;
    return static_cast<std::uint16_t>((lead & 0xFF) << 8 | (trail & 0xFF));
}

std::uint16_t EUCToJIS(std::uint16_t code) {
    if ((code >> 8) == 0x8E) return code & 0xFF;
    if ((code & 0xFF) < 0xA0) return code;
    return code & 0x7F7F;
}

std::uint16_t JISToEUC(std::uint16_t code) {
    if (code > 0xFF) return code | 0x8080;
    if (code >= 0xA0 && code <= 0xDF) return static_cast<std::uint16_t>(0x8E00 | code);
    return code;
}

int JISToUTF16(std::uint16_t code) {
    if (code <= 0x7F) return code;
    const std::uint16_t unit = JISToUTF16Table().Lookup(code);
    return unit != 0 ? unit : -1;
}

int UTF16ToJIS(char16_t unit) {
    if (unit <= 0x7F) return unit;
    const std::uint16_t code = UTF16ToJISTable().Lookup(unit);
    return code != 0 ? code : -1;
}

int ShiftJISToUTF16(const char* text, int count, char16_t* buffer, int capacity) {
    if (text == nullptr) return 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t n = 0;
    std::size_t trailEnd = 0;
    MeasureText(count < 0 ? std::strlen(text) : 0, count, &n, &trailEnd);
    std::size_t i = 0;
    int written = 0;
    if (buffer == nullptr) {
        // Every character gives one unit: only the lead bytes need looking at.
        for (; i < n; ++written) i += IsLeadByte(bytes[i]) && i + 1 < trailEnd ? 2 : 1;
        return written;
    }
    // The table is asked for only when a byte needs it: plain ASCII text (most sources) then
    // never builds it.
    const VCodeTable* table = nullptr;
    while (i < n && written < capacity) {
        const unsigned b = bytes[i];
        std::uint16_t unit;
        if (b >= 0x80 && table == nullptr) table = &JISToUTF16Table();
        if (b < 0x80) {
            unit = static_cast<std::uint16_t>(b);
            i += 1;
        } else if (!IsLeadByte(b)) {
            unit = table->Lookup(static_cast<std::uint16_t>(b));
            i += 1;
        } else if (i + 1 < trailEnd) {
            unit = table->Lookup(ShiftJISToJIS(static_cast<std::uint16_t>(b << 8 | bytes[i + 1])));
            i += 2;
        } else {
            unit = 0;  // a lead byte without its trail byte
            i += 1;
        }
        // Testing b as well keeps a converted NUL as 0 instead of turning it into "?".
        buffer[written++] = b < 0x80 || unit != 0 ? static_cast<char16_t>(unit) : kUnmappedUnit;
    }
    return written;
}

int UTF16ToShiftJIS(const char16_t* text, int count, char* buffer, int capacity) {
    if (text == nullptr) return 0;
    std::size_t n = 0;
    std::size_t ignored = 0;
    MeasureText(count < 0 ? std::char_traits<char16_t>::length(text) : 0, count, &n, &ignored);
    const VCodeTable& table = UTF16ToJISTable();
    // Two bytes per unit can exceed the int range, so the sum is kept wider and cut to INT_MAX on
    // return.
    long long written = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t unit = text[i];
        const std::uint16_t code = unit < 0x80 ? unit : table.Lookup(unit);
        // An unmapped unit has code 0 and so counts as one byte, the size of the "?" written for
        // it.
        const int size = code > 0xFF ? 2 : 1;
        if (buffer == nullptr) {
            written += size;
            continue;
        }
        if (written + size > capacity) break;
        if (size == 2) {
            const std::uint16_t sjis = JISToShiftJIS(code);
            buffer[written++] = static_cast<char>(sjis >> 8);
            buffer[written++] = static_cast<char>(sjis & 0xFF);
        } else {
            buffer[written++] = unit < 0x80 || code != 0 ? static_cast<char>(code) : kUnmappedByte;
        }
    }
    return written > INT_MAX ? INT_MAX : static_cast<int>(written);
}
