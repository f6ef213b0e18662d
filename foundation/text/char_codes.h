// Character codes of the Japanese encodings: arithmetic between Shift-JIS, JIS and EUC-JP codes,
// JIS codes to and from UTF-16 through the JIS tables, and Shift-JIS text to and from UTF-16 built
// on them. These work the same on every system; the system's ANSI code page (with its vendor
// rows) is reached through AnsiToWide / WideToAnsi.
//
// A JIS code is 16 bits: a JIS X 0208 character has its row (0x21-0x7E) in the upper byte and its
// cell (0x21-0x7E) in the lower byte; a single-byte character (ASCII, or half-width katakana
// 0xA1-0xDF) has an upper byte of 0.
#pragma once
#include <cstdint>

#include "platform/codepage.h"

// Shift-JIS code (lead byte in the upper byte) -> JIS code; values below 256 are unchanged.
std::uint16_t ShiftJISToJIS(std::uint16_t code);
// JIS code -> Shift-JIS code; values below 256 are unchanged.
std::uint16_t JISToShiftJIS(std::uint16_t code);
// EUC-JP code -> JIS code: 0x8E xx (single-shift katakana) gives xx, a code whose lower byte is
// below 0xA0 is unchanged, any other loses bit 7 in both bytes.
std::uint16_t EUCToJIS(std::uint16_t code);
// JIS code -> EUC-JP code: a two-byte code gets bit 7 in both bytes, a single byte 0xA0-0xDF the
// prefix 0x8E; other single bytes are unchanged.
std::uint16_t JISToEUC(std::uint16_t code);
// JIS code -> UTF-16 unit, -1 when unmapped; codes up to 127 are unchanged.
int JISToUTF16(std::uint16_t code);
// UTF-16 unit -> JIS code, -1 when unmapped; units up to 127 are unchanged.
int UTF16ToJIS(char16_t unit);

// Shift-JIS text -> UTF-16. count < 0 converts through the terminating NUL (which is converted
// too). A lead byte takes the next byte as its trail; a lead byte with no trail left in the text
// (the terminating NUL is never taken) gives "?", as does every unmapped code. Stops when the text
// ends or the capacity is full. Returns the units written, or with a null buffer the units needed.
int ShiftJISToUTF16(const char* text, int count, char16_t* buffer, int capacity);
// UTF-16 text -> Shift-JIS, with the same count rule; unmapped units give "?". A two-byte code
// that no longer fits ends the conversion without writing half of it. Returns the bytes written,
// or with a null buffer the bytes needed.
int UTF16ToShiftJIS(const char16_t* text, int count, char* buffer, int capacity);

// The system's ANSI code page (Shift-JIS with its vendor rows), as its own conversion functions
// do it: a count of -1 converts through the NUL; a null buffer or capacity 0 asks for the count
// needed; a buffer that is too small gives 0.
inline int AnsiToWide(const char* text, int count, char16_t* buffer, int capacity) {
    return platform::AnsiToWide(text, count, buffer, capacity);
}
inline int WideToAnsi(const char16_t* text, int count, char* buffer, int capacity) {
    return platform::WideToAnsi(text, count, buffer, capacity);
}
