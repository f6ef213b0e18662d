/*
 * Converts ISO-2022-JP and EUC-JP text to and from UTF-16, with JIS codes as the step between.
 * Each function passes CountOrWrite a routine that produces the output through a sink, and keeps
 * its position and shift state inside that routine so that every run starts afresh. Unmapped
 * characters become "?" in both directions, so a bad character does not stop the conversion.
 */
#include <cstdint>

#include "foundation/text/char_codes.h"
#include "foundation/text/text_builder.h"
#include "foundation/text/text_codecs.h"

namespace {

constexpr std::uint8_t kEscape = 0x1B;
constexpr char16_t kUnmapped = u'?';

// JIS code -> UTF-16, "?" when unmapped.
char16_t MapJIS(std::uint16_t code) {
    const int unit = JISToUTF16(code);
    return unit >= 0 ? static_cast<char16_t>(unit) : kUnmapped;
}

// UTF-16 -> JIS code, "?" when unmapped.
std::uint16_t MapUnit(char16_t unit) {
    const int code = UTF16ToJIS(unit);
    // The replacement is a single-byte code, so in ISO-2022-JP it also ends a two-byte run.
    return code >= 0 ? static_cast<std::uint16_t>(code) : kUnmapped;
}

bool IsHalfWidthKatakana(std::uint8_t b) {
    return b >= 0xA1 && b <= 0xDF;
}

}  // namespace

std::uint64_t DecodeISO2022JP(const std::uint8_t* bytes, std::size_t count, char16_t* out) {
    return CountOrWrite(out, [&](auto& sink) {
        bool twoByte = false;
        std::size_t i = 0;
        while (i < count) {
            const std::uint8_t b = bytes[i];
            // An escape needs all three bytes. A cut-off or unknown one is not skipped: its bytes
            // are decoded as text in the current mode.
            if (b == kEscape && i + 2 < count) {
                const std::uint8_t set = bytes[i + 1];
                const std::uint8_t final = bytes[i + 2];
                if (set == '$' && (final == 'B' || final == '@')) {
                    twoByte = true;
                    i += 3;
                    continue;
                }
                // The ASCII and Roman sets are treated alike; both return to single bytes.
                if (set == '(' && (final == 'B' || final == 'J')) {
                    twoByte = false;
                    i += 3;
                    continue;
                }
            }
            if (!twoByte) {
                // Half-width katakana are written as single bytes; they come back as katakana.
                sink.Put(IsHalfWidthKatakana(b) ? MapJIS(b) : b);
                i += 1;
            } else if (i + 1 < count) {
                sink.Put(MapJIS(static_cast<std::uint16_t>(b << 8 | bytes[i + 1])));
                i += 2;
            } else {
                sink.Put(kUnmapped);  // half a code at the end of the text
                i += 1;
            }
        }
    });
}

std::uint64_t EncodeISO2022JP(const char16_t* text, std::size_t count, char* out) {
    return CountOrWrite(out, [&](auto& sink) {
        auto escape = [&](char set) {
            sink.Put(static_cast<char>(kEscape));
            sink.Put(set);
            sink.Put('B');
        };
        bool twoByte = false;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint16_t code = MapUnit(text[i]);
            if (code > 0xFF) {
                // Escapes are written only where the mode changes. The codes 'a', 0x2422, 'b' give
                // a, ESC $ B, 0x24 0x22, ESC ( B, b: ten bytes in all.
                if (!twoByte) escape('$');
                twoByte = true;
                sink.Put(static_cast<char>(code >> 8));
                sink.Put(static_cast<char>(code & 0xFF));
            } else {
                if (twoByte) escape('(');
                twoByte = false;
                sink.Put(static_cast<char>(code));
            }
        }
        // The text ends in single-byte mode, so whatever is appended to it is not read as two-byte
        // codes.
        if (twoByte) escape('(');
    });
}

std::uint64_t DecodeEUCJP(const std::uint8_t* bytes, std::size_t count, char16_t* out) {
    return CountOrWrite(out, [&](auto& sink) {
        std::size_t i = 0;
        while (i < count) {
            const std::uint8_t b = bytes[i];
            // A high byte takes the next byte with it: 0xA4 0xA2 becomes JIS 0x2422, and 0x8E 0xB1
            // the katakana code 0xB1. A high byte at the very end has no partner and is passed on
            // unchanged.
            if (b >= 0x80 && i + 1 < count) {
                sink.Put(MapJIS(EUCToJIS(static_cast<std::uint16_t>(b << 8 | bytes[i + 1]))));
                i += 2;
            } else {
                sink.Put(b);
                i += 1;
            }
        }
    });
}

std::uint64_t EncodeEUCJP(const char16_t* text, std::size_t count, char* out) {
    return CountOrWrite(out, [&](auto& sink) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint16_t code = JISToEUC(MapUnit(text[i]));
            // Katakana get their 0x8E prefix from JISToEUC and so take two bytes here, unlike in
            // ISO-2022-JP, where they stay single.
            if (code > 0xFF) sink.Put(static_cast<char>(code >> 8));
            sink.Put(static_cast<char>(code & 0xFF));
        }
    });
}
