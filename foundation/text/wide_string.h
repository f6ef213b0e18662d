// The wide string: UTF-16 units, the text of the script run-time and of descriptions.
#pragma once
#include <cstdint>

#include "foundation/text/string_base.h"

class VWideString : public VStringBase<char16_t> {
    TZK_DECLARE_CLASS(VWideString, VStringBase<char16_t>)
public:
    // Construction: VWideString() has no buffer; VWideString(text) copies NUL-terminated text
    // (VStringBaseFromText); the copy constructor is VWideStringCopy; one character is
    // VStringBaseFromChar, capacity 15.
    using VStringBase::VStringBase;

    // length units of text (a negative length: up to its NUL); 0 gives no buffer, otherwise
    // capacity by growth.
    static VWideString VWideStringWithLength(const char16_t* text, std::int32_t length);
    // Narrow text (count bytes, or up to its NUL when negative) through the narrow code page;
    // capacity by growth; null gives an empty string with an owned buffer of capacity 1.
    static VWideString VWideStringFromNarrowText(const char* text, std::int32_t count);
    // The texts of the narrow number strings (VString::VStringFromInteger, VStringFromHex,
    // VStringFromReal) in UTF-16, with the same capacities.
    static VWideString VWideStringFromInteger(std::int32_t value, std::int32_t width);
    static VWideString VWideStringFromHex(std::uint32_t value, std::int32_t width);
    static VWideString VWideStringFromReal(double value, std::int32_t decimals);

    // Converts NUL-terminated narrow text through the narrow code page; capacity by growth.
    bool AssignNarrowText(const char* text);
    // Index of the first unit c at or after start; -1 when none or start is past the end.
    std::int32_t FindCharFrom(char16_t c, std::int32_t start) const;
    // Everything up to and including the last "\" or "/" (empty when there is none).
    VWideString GetFileDirectory() const;
    // The file name up to its last "." (the whole name when it has none).
    VWideString GetFileTitle() const;

private:
    static VWideString FromNumberText(const VString& text);
    friend VWideString ConcatWideTextAndString(const char16_t* text, const VWideString& string);
};

// text followed by the string, in a new string with capacity = length (at least 1).
VWideString ConcatWideTextAndString(const char16_t* text, const VWideString& string);
