/*
 * Turns tag text into an ordered list of name and value entries and back. ParseText and AddTag
 * both add through AddEntry; lookups scan from the front, and the numeric getters read the found
 * value through a stream. ParseText and FormatText split lines with the same LineEnd, so a '#' is
 * doubled and undoubled at the same places. Parsing empties the list first, so pointers from
 * earlier lookups must not be kept across it.
 */
#include "codec/tag/tag_list.h"

#include "foundation/format/stream_wide_string.h"

namespace {

// The order is that of JVKTagIndex, whose values index this table directly.
const char16_t* const kTagNames[kTagCount] = {
    u"title", u"vocal-player", u"composer", u"arranger",   u"source",  u"track", u"release-date",
    u"genre", u"rewind-point", u"hot-spot", u"resolution", u"comment", u"words", u"reference-file",
};

// The index just after the CR LF that ends the line starting at `start`, or the length.
std::int32_t LineEnd(const char16_t* text, std::int32_t length, std::int32_t start) {
    for (std::int32_t i = start; i + 1 < length; ++i) {
        if (text[i] == u'\r' && text[i + 1] == u'\n') return i + 2;
    }
    return length;
}

bool EqualText(const VWideString& text, const char16_t* other) {
    const char16_t* a = text.GetText();
    std::int32_t i = 0;
    for (; i < text.GetLength(); ++i) {
        if (other[i] != a[i]) return false;
    }
    // The name must end where the text does: "title" does not match "titles".
    return other[i] == 0;
}

}  // namespace

const char16_t* GetTagName(std::int32_t index) {
    return index >= 0 && index < kTagCount ? kTagNames[index] : nullptr;
}

bool JVKTagList::AddEntry(const VWideString& tag, const VWideString& value) {
    auto* entry = new JVKTagEntry(tag, value);
    if (entry == nullptr) return false;
    // A negative result means the list did not take the entry, so it is still ours to delete.
    if (Add(entry) < 0) {
        delete entry;
        return false;
    }
    return true;
}

bool JVKTagList::ParseText(const char16_t* text, std::int32_t length) {
    DeleteAll();
    if (text == nullptr) return true;
    if (length < 0) {
        length = 0;
        while (text[length] != 0) ++length;
    }
    // Text without a leading '#' becomes one comment entry, and so does empty text, with an empty
    // value.
    if (length == 0 || text[0] != u'#') {
        return AddEntry(VWideString(kTagNames[kTagComment]),
                        VWideString::VWideStringWithLength(text, length));
    }
    std::int32_t i = 0;
    // Each pass starts with `i` on a '#': the check above ensures it for the first, and the value
    // loop stops only at a single '#' or the end.
    while (i < length) {
        // The tag line: '#', blanks, the name, and the rest of the line ignored.
        ++i;
        while (i < length && text[i] <= 32) ++i;
        const std::int32_t nameStart = i;
        while (i < length && text[i] > 32) ++i;
        const VWideString name = VWideString::VWideStringWithLength(text + nameStart, i - nameStart);
        i = LineEnd(text, length, i);
        // Value lines up to the next line that starts with a single '#'.
        VWideString value;
        while (i < length) {
            // A doubled '#' belongs to the value: "##1" yields "#1", while "#track" ends it.
            const bool doubled = text[i] == u'#' && i + 1 < length && text[i + 1] == u'#';
            if (text[i] == u'#' && !doubled) break;
            const std::int32_t start = doubled ? i + 1 : i;
            const std::int32_t end = LineEnd(text, length, i);
            value.Append(VWideString::VWideStringWithLength(text + start, end - start));
            i = end;
        }
        // Trailing blanks and line ends go, so "Song" CR LF CR LF keeps 4 characters; leading
        // blanks stay.
        std::int32_t kept = value.GetLength();
        while (kept > 0 && value.GetText()[kept - 1] <= 32) --kept;
        if (!AddEntry(name, value.Left(kept))) return false;
    }
    return true;
}

void JVKTagList::FormatText(VWideString* text) const {
    text->AssignText(u"\uFEFF");
    for (std::int32_t n = 0; n < GetCount(); ++n) {
        const JVKTagEntry* entry = GetAt(n);
        text->AppendChar(u'#');
        text->Append(entry->GetTag());
        text->AppendText(u"\r\n");
        const char16_t* value = entry->GetValue().GetText();
        const std::int32_t length = entry->GetValue().GetLength();
        for (std::int32_t i = 0; i < length;) {
            const std::int32_t end = LineEnd(value, length, i);
            if (value[i] == u'#') text->AppendChar(u'#');
            text->Append(VWideString::VWideStringWithLength(value + i, end - i));
            i = end;
        }
        // The test looks at the whole text, so an empty value adds no blank line: the name's CR LF
        // already closes it.
        const std::int32_t written = text->GetLength();
        if (written < 2 || text->GetText()[written - 2] != u'\r' || text->GetText()[written - 1] != u'\n') {
            text->AppendText(u"\r\n");
        }
    }
}

bool JVKTagList::AddTag(std::int32_t index, const char16_t* value) {
    const char16_t* name = GetTagName(index);
    if (name == nullptr) return false;
    // An existing entry of that name is not replaced, and lookups go on finding the first.
    return AddEntry(VWideString(name), VWideString(value != nullptr ? value : u""));
}

const VWideString* JVKTagList::FindTagByName(const char16_t* name) const {
    if (name == nullptr) return nullptr;
    for (std::int32_t n = 0; n < GetCount(); ++n) {
        if (EqualText(GetAt(n)->GetTag(), name)) return &GetAt(n)->GetValue();
    }
    return nullptr;
}

const VWideString* JVKTagList::FindTag(std::int32_t index) const {
    // An index outside the table gives a null name, which FindTagByName answers with null.
    return FindTagByName(GetTagName(index));
}

std::int32_t JVKTagList::GetDecimal(std::int32_t index) const {
    const VWideString* value = FindTag(index);
    if (value == nullptr) return 0;
    VStreamWideString stream(*value);
    return stream.GetInteger(10);
}

std::int32_t JVKTagList::GetReleaseDate(std::int32_t* year, std::int32_t* month, std::int32_t* day) const {
    *year = 0;
    *month = 0;
    *day = 0;
    const VWideString* value = FindTag(kTagReleaseDate);
    if (value == nullptr) return 1;
    VStreamWideString stream(*value);
    std::int32_t* const parts[] = {year, month, day};
    for (std::int32_t i = 0; i < 3; ++i) {
        // "2001/5" leaves year 2001, month 5 and day 0 and returns 1, as no second '/' follows.
        if (i > 0 && stream.ReadCharOf(u"/") == 0) return 1;
        if (stream.GetNumberRadix() < 0) return 1;
        *parts[i] = stream.GetInteger(0);
    }
    return 0;
}

JVKHotSpot JVKTagList::GetHotSpot() const {
    JVKHotSpot spot = {0, 0};
    const VWideString* value = FindTag(kTagHotSpot);
    if (value == nullptr) return spot;
    VStreamWideString stream(*value);
    if (stream.GetNumberRadix() >= 0) spot.x = stream.GetInteger(0);
    // The comma is tried even when no x was read, so a missing x does not by itself lose y.
    if (stream.ReadCharOf(u",") != 0 && stream.GetNumberRadix() >= 0) spot.y = stream.GetInteger(0);
    return spot;
}
