// The tag text of a file's description record: every value is introduced by a line of '#' and a
// tag name, and the lines up to the next such line are its value. The list keeps the (tag, value)
// pairs in the order of the text, finds values by the fixed vocabulary of tag names, reads the
// few numeric tags and writes the text back.
#pragma once
#include <cstdint>

#include "foundation/object/obj_array.h"
#include "foundation/object/object.h"
#include "foundation/text/wide_string.h"

// Indices of the tag-name table.
enum JVKTagIndex : std::int32_t {
    kTagTitle = 0,
    kTagVocalPlayer = 1,
    kTagComposer = 2,
    kTagArranger = 3,
    kTagSource = 4,
    kTagTrack = 5,
    kTagReleaseDate = 6,
    kTagGenre = 7,
    kTagRewindPoint = 8,
    kTagHotSpot = 9,
    kTagResolution = 10,
    kTagComment = 11,
    kTagWords = 12,
    kTagReferenceFile = 13,
    kTagCount = 14,
};

// The tag name of a table index, or null outside the table.
const char16_t* GetTagName(std::int32_t index);

class JVKTagEntry : public TZKObject {
    TZK_DECLARE_CLASS(JVKTagEntry, TZKObject)
public:
    JVKTagEntry(const VWideString& tag, const VWideString& value) : tag_(tag), value_(value) {}

    const VWideString& GetTag() const { return tag_; }
    const VWideString& GetValue() const { return value_; }

private:
    VWideString tag_;  // case-sensitive, without the '#'
    VWideString value_;
};

struct JVKHotSpot {
    std::int32_t x;
    std::int32_t y;
};

class JVKTagList : public VObjArray<JVKTagEntry> {
public:
    JVKTagList() = default;
    ~JVKTagList() override = default;

    // Replaces the contents with the entries of the text (a length of -1: up to its NUL); null
    // only empties the list. Lines end at CR LF alone. False when memory ran out (the entries
    // made so far stay).
    bool ParseText(const char16_t* text, std::int32_t length = -1);
    // The list as text: the byte-order mark, then per entry '#', the name and CR LF, the value's
    // lines with a '#' doubled where a line starts with one, and a closing CR LF.
    void FormatText(VWideString* text) const;
    // Appends an entry with the table's name and a copy of the value: false for an index outside
    // the table or without memory.
    bool AddTag(std::int32_t index, const char16_t* value);
    void RemoveAll() { DeleteAll(); }

    // The value of the first entry with the table's name (exactly), or null.
    const VWideString* FindTag(std::int32_t index) const;
    const VWideString* FindTagByName(const char16_t* name) const;

    // The decimal value of the tag, 0 when it is absent.
    std::int32_t GetTrack() const { return GetDecimal(kTagTrack); }
    std::int32_t GetRewindPoint() const { return GetDecimal(kTagRewindPoint); }
    std::int32_t GetResolution() const { return GetDecimal(kTagResolution); }
    // Year, month and day separated by '/': 0 when all three were read, else 1 with the parts
    // read so far (the others 0).
    std::int32_t GetReleaseDate(std::int32_t* year, std::int32_t* month, std::int32_t* day) const;
    // Two numbers separated by a comma; missing parts are 0.
    JVKHotSpot GetHotSpot() const;

private:
    std::int32_t GetDecimal(std::int32_t index) const;
    bool AddEntry(const VWideString& tag, const VWideString& value);
};
