// A named slot: a tag name and an owned value (null while the tag exists without a value), and the
// name-sorted owning array of such entries (exact UTF-16 order, VWideString::Compare) that the
// Hash, the Structure and the executable image's tables use.
#pragma once
#include <cstdint>

#include "foundation/object/obj_array.h"
#include "foundation/text/wide_string.h"
#include "foundation/object/object.h"

class VQSTagEntry : public TZKObject {
    TZK_DECLARE_CLASS(VQSTagEntry, TZKObject)
public:
    VQSTagEntry() = default;
    VQSTagEntry(const char16_t* tag, TZKObject* value);
    ~VQSTagEntry() override;  // deletes the value

    VWideString& GetTag() { return tag_; }
    const VWideString& GetTag() const { return tag_; }
    TZKObject* GetValue() const { return value_; }
    // Deletes the old value and takes ownership of the new one.
    void SetValue(TZKObject* value);
    // Gives the value up without deleting it.
    TZKObject* TakeValue();

private:
    VWideString tag_;
    TZKObject* value_ = nullptr;
};

class VQSTagEntryArray : public VObjArray<VQSTagEntry> {
public:
    // True with the index of the entry holding the tag, else false with the insertion index
    // (the first entry whose tag compares greater).
    bool FindTag(const char16_t* tag, std::int32_t* index) const;
    // The entry's value, or null when the tag is absent.
    TZKObject* FindValue(const char16_t* tag) const;
    // Binary search by name: a present name keeps its place and its old value is deleted and
    // replaced; otherwise a new entry is inserted at its sorted place. Returns the position, or
    // -1 when memory cannot be had (the value is then deleted).
    std::int32_t InsertSorted(const char16_t* tag, TZKObject* value);
};
