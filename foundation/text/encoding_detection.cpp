/*
 * Guesses the encoding of a byte text by elimination. All four encodings start as candidates, and
 * each byte strikes those whose rules it breaks, with a little state per encoding carried from
 * byte to byte. The scan ends early once at most one candidate is left; a fixed order then settles
 * what remains.
 */
#include <cstdint>

#include "foundation/text/text_codecs.h"
#include "foundation/text/text_encoding.h"

namespace {

constexpr unsigned kShiftJIS = 1u << kTextEncodingShiftJIS;
constexpr unsigned kUTF8 = 1u << kTextEncodingUTF8;
constexpr unsigned kISO2022JP = 1u << kTextEncodingISO2022JP;
constexpr unsigned kEUCJP = 1u << kTextEncodingEUCJP;

bool MoreThanOne(unsigned candidates) {
    // Subtracting 1 and masking clears the lowest set bit, so anything left means a second
    // candidate; 0 gives false.
    return (candidates & (candidates - 1)) != 0;
}

}  // namespace

int DetectTextEncoding(const VString& bytes) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.GetText());
    const auto n = static_cast<std::size_t>(bytes.GetLength());
    unsigned candidates = kShiftJIS | kUTF8 | kISO2022JP | kEUCJP;
    bool trailExpected = false;  // Shift-JIS: the next byte ends a double-byte character
    bool oddPair = false;        // EUC-JP: a two-byte code is open
    int continuation = 0;        // UTF-8: continuation bytes still due
    bool sawJISEscape = false;   // ISO-2022-JP: ESC $ B occurred
    for (std::size_t i = 0; i < n && MoreThanOne(candidates); ++i) {
        const std::uint8_t c = b[i];
        if (c >= 0x80) {
            if (c >= 0xA0 || c == 0x8E || c == 0x8F) {
                candidates &= ~kISO2022JP;
                // High bytes must come in pairs for EUC-JP; a byte below 0x80 while a pair is open
                // strikes it.
                oddPair = !oddPair;
            } else {
                candidates &= ~(kISO2022JP | kEUCJP);
            }
            if (trailExpected) {
                if (c >= 0xFD) candidates &= ~kShiftJIS;
                trailExpected = false;
            } else {
                if (c >= 0xF0) candidates &= ~kShiftJIS;
                trailExpected = c <= 0x9F || c >= 0xE0;
            }
            if (candidates & kUTF8)
                continuation = continuation > 0 ? continuation - 1 : UTF8ContinuationCount(c);
        } else {
            // A Shift-JIS trail byte is never below 0x40, while 0x40-0x7F is allowed and leaves
            // the candidate in place.
            if (trailExpected && c < 0x40) candidates &= ~kShiftJIS;
            if (oddPair) candidates &= ~kEUCJP;
            if (continuation > 0) candidates &= ~kUTF8;
            if ((candidates & kISO2022JP) && c == 0x1B && i + 2 < n && b[i + 1] == '$' && b[i + 2] == 'B') {
                sawJISEscape = true;
            }
            trailExpected = false;
            oddPair = false;
        }
    }
    if ((candidates & kISO2022JP) && sawJISEscape) return kTextEncodingISO2022JP;
    // Nothing told the three apart, as in plain ASCII text, so Shift-JIS is the default.
    if ((candidates & (kShiftJIS | kUTF8 | kEUCJP)) == (kShiftJIS | kUTF8 | kEUCJP))
        return kTextEncodingShiftJIS;
    if (candidates & kEUCJP) return kTextEncodingEUCJP;
    if (candidates & kShiftJIS) return kTextEncodingShiftJIS;
    if (candidates & kUTF8) return kTextEncodingUTF8;
    // One byte can strike several candidates at once, so none may be left.
    return -1;
}
