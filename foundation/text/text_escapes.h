// Escapes of UTF-16 text: C-style backslash escapes (string literals of scripts, attribute values
// of descriptions written without a declaration, message lines) and XML entities with decimal
// character references. Each returns null, or the general error (text unchanged) when memory
// cannot be had.
#pragma once
#include <cstdint>

#include "foundation/core/error.h"
#include "foundation/text/wide_string.h"

// In place: \ooo (up to three octal digits) and \xhhh (up to three hexadecimal digits, none
// giving 0) give one unit each; \n \r \t \v \b \a \f \? \\ \" \' the usual characters; a
// backslash before anything else (or at the end) is dropped and the character stays.
TZKError DecodeEscapeSequences(VWideString& text);
// In place: line feed, carriage return, tab and backslash as \n \r \t \\; the quotation mark,
// the apostrophe and the other codes below 32 as \x and two upper-case hexadecimal digits, with
// a 0 in front when a hexadecimal digit follows (so that decoding stops after them).
TZKError EncodeEscapeSequences(VWideString& text);

// In place: every "&" that has a ";" after it, with the text between (blanks trimmed) being
// "#" and decimal digits (the unit of their value, cut to 16 bits; no digits give 0) or one of
// lt, gt, quot, amp, nbsp (the last a plain space); any other "&" stays as it is.
TZKError DecodeXMLEntities(VWideString& text);
// out becomes the text with <, >, the quotation mark and & as entities and every code up to 32
// (space included) as a decimal reference "&#n;". With depth >= 0 a line feed that is not the
// last character is followed by a carriage return, a line feed and depth tabs (the continuation
// lines of the description writer); depth -1 suppresses them.
TZKError EncodeXMLEntities(VWideString& out, const VWideString& text, std::int32_t depth);
