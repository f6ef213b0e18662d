// The narrow string: bytes in the narrow code page (Shift-JIS), with the number texts, the
// integer reader and the file-name operations that the engine builds its messages and paths with.
#pragma once
#include <cstdint>

#include "foundation/text/string_base.h"

class VString : public VStringBase<char> {
    TZK_DECLARE_CLASS(VString, VStringBase<char>)
public:
    // Construction: VString() has no buffer; VString(text) copies NUL-terminated text
    // (VStringBaseFromText); the copy constructor is VStringCopy; one character is
    // VStringBaseFromChar (VStringFromChar), capacity 15.
    using VStringBase::VStringBase;

    // length bytes of text (a negative length: up to its NUL); 0 gives no buffer, otherwise
    // capacity by growth.
    static VString VStringFromText(const char* text, std::int32_t length);
    // UTF-16 text (count units, or up to its NUL when negative) through the narrow code page;
    // capacity by growth; null gives an empty string with an owned buffer of capacity 1.
    static VString VStringFromWideText(const char16_t* text, std::int32_t count);
    // Decimal text; capacity max(width, 32). A width > 0 gives exactly width characters, the
    // sign included: the lowest digits, zero-padded. A width <= 0 gives as many as needed.
    static VString VStringFromInteger(std::int32_t value, std::int32_t width);
    // Upper-case hexadecimal text; capacity max(width, 32); width as for decimal text.
    static VString VStringFromHex(std::uint32_t value, std::int32_t width);
    // Decimal text with a point (see FormatReal); capacity 32, or by growth when longer.
    static VString VStringFromReal(double value, std::int32_t decimals);

    // Converts NUL-terminated UTF-16 text through the narrow code page; capacity by growth.
    bool AssignWideText(const char16_t* text);
    // The text becomes value in upper-case hexadecimal (up to 16 digits; width as for
    // VStringFromHex), in a buffer of at least max(width, 32) bytes.
    bool FormatHex(std::uint64_t value, std::int32_t width);
    // The text becomes value with a point: decimals > 0 writes exactly that many fraction
    // digits; otherwise up to 9, trailing zeros dropped (5.0 gives "5."). Not-a-number and the
    // infinities give "0.0" after the sign.
    bool FormatReal(double value, std::int32_t decimals);

    // Index of the first single-byte character c at or after start; -1 when none.
    std::int32_t FindChar(char c, std::int32_t start = 0) const;
    // Reads a decimal integer: blanks (codes up to 32) are skipped anywhere, one "+" or "-" is
    // taken before the first digit when signs are allowed, any other byte ends the scan.
    // Digits accumulate modulo 2^32. Without a digit the result is -2147483648 and *error
    // becomes true; otherwise *error becomes false.
    std::int32_t ParseInteger(bool allowSigns, bool* error = nullptr) const;
    // The file name without its extension (empty when it starts with its only ".").
    VString ParseFileTitle() const;
    // Everything up to and including the last "\" or "/" (empty when there is none).
    VString ParseFileDirectory() const;

private:
    bool FormatDecimal(std::int32_t value, std::int32_t width);
    friend VString ConcatTextAndString(const char* text, const VString& string);
};

// text followed by the string, in a new string with capacity = length (at least 1).
VString ConcatTextAndString(const char* text, const VString& string);
