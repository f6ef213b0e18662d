/*
 * Overrides the base stream's character search and word scan for XML text.
 */
#include "foundation/description/xml_text_stream.h"

void VXMLTextStream::SkipToChar(char16_t c, std::int32_t mode) {
    if (mode != 1 || (c != u'"' && c != u'\'')) {
        VStreamWideString::SkipToChar(c, mode);
        return;
    }
    while (!IsAtEnd() && data_[position_] != c) {
        // In a\"b" the step from the backslash lands on b.
        position_ += data_[position_] == u'\\' ? 2 : 1;
    }
    SetPosition(position_);
}

void VXMLTextStream::ScanToken(std::int32_t* kind) {
    ScanTokenKeeping(kind, u"-.:");
}
