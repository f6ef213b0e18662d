/*
 * Sorts a UTF-16 unit into a small class number by testing code ranges in a fixed order, with the
 * caller's punctuation set consulted last.
 */
#include "sprite/edit/char_class.h"

namespace {

bool IsAsciiWordChar(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'?' ||
           c == u'@' || c == u'_';
}

}  // namespace

std::int32_t EditCharClass(char16_t c, std::u16string_view punctuation) {
    if (c <= 32) return 0;
    if (c <= 127) {
        if (std::u16string_view(u"\"'(),;<>[]{}").find(c) != std::u16string_view::npos) return 1;
        return IsAsciiWordChar(c) ? 3 : 2;
    }
    if (c == 0x3000) return 4;
    if (c >= 0xFF11 && c <= 0xFF5A) return 5;
    if (c >= 0x3041 && c <= 0x3093) return 6;
    if (c >= 0x30A1 && c <= 0x30F6) return 7;
    // 、 (0x3001) falls in no range above and gets 4 from the default set, while ぁ (0x3041) has
    // already returned 6.
    return punctuation.find(c) != std::u16string_view::npos ? 4 : 8;
}
