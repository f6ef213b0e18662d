/*
 * Gives the wide string its ways of construction, search and path splitting, mostly by passing the
 * arguments on to the shared string base. Numbers take a detour: VString formats them as narrow
 * text and FromNumberText widens that, so both kinds of string show a number alike.
 */
#include "foundation/text/wide_string.h"

#include <string>

#include "foundation/text/narrow_string.h"

VWideString VWideString::VWideStringWithLength(const char16_t* text, std::int32_t length) {
    return FromCounted(text, length);
}

VWideString VWideString::VWideStringFromNarrowText(const char* text, std::int32_t count) {
    return FromConverted(text, count);
}

// Number texts are ASCII: each byte is its own UTF-16 unit.
VWideString VWideString::FromNumberText(const VString& text) {
    VWideString result;
    // Takes over the narrow string's capacity as well as its length.
    char16_t* p = result.PrepareText(text.GetCapacity(), text.GetLength());
    if (p != nullptr) {
        // The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended.
        for (std::int32_t i = 0; i < text.GetLength(); ++i)
            p[i] = static_cast<unsigned char>(text.GetData()[i]);
    }
    return result;
}

VWideString VWideString::VWideStringFromInteger(std::int32_t value, std::int32_t width) {
    return FromNumberText(VString::VStringFromInteger(value, width));
}

VWideString VWideString::VWideStringFromHex(std::uint32_t value, std::int32_t width) {
    return FromNumberText(VString::VStringFromHex(value, width));
}

VWideString VWideString::VWideStringFromReal(double value, std::int32_t decimals) {
    return FromNumberText(VString::VStringFromReal(value, decimals));
}

bool VWideString::AssignNarrowText(const char* text) {
    return AssignConverted(text, -1);
}

std::int32_t VWideString::FindCharFrom(char16_t c, std::int32_t start) const {
    return FindUnit(c, start);
}

VWideString VWideString::GetFileDirectory() const {
    return DirectoryPart();
}

VWideString VWideString::GetFileTitle() const {
    return TitlePart();
}

VWideString ConcatWideTextAndString(const char16_t* text, const VWideString& string) {
    // A null text counts as empty, since length would read through the pointer.
    const std::size_t n = text != nullptr ? std::char_traits<char16_t>::length(text) : 0;
    // Tested before the cast to 32 bits, which could turn a larger length negative.
    if (n > 0x7FFFFFFF) return VWideString();
    return VWideString::JoinUnits(text, static_cast<std::int32_t>(n), string.data_, string.length_);
}
