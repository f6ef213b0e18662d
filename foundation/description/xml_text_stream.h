// The text stream of the XML reader: names such as xml:lang or a-b.c are one word, and quoted
// attribute values may hold backslash escapes. It keeps the class name of the text stream.
#pragma once
#include <cstdint>

#include "foundation/format/stream_wide_string.h"

class VXMLTextStream : public VStreamWideString {
public:
    using VStreamWideString::VStreamWideString;

    // With mode 1 and a quotation mark or apostrophe as c, a backslash passes the character after
    // it, so an escaped quote does not end the search.
    void SkipToChar(char16_t c, std::int32_t mode = 0) override;
    // Hyphen-minus, full stop and colon do not end a word.
    void ScanToken(std::int32_t* kind) override;
};
