// The storage and the operations shared by the narrow string (Shift-JIS bytes) and the wide
// string (UTF-16 units): a NUL-terminated buffer from the global engine heap with a length and a
// capacity. Capacity 0 means the string owns no buffer; text present with capacity 0 is borrowed:
// it is never freed and never written (an operation that changes it first takes an owned copy).
//
// Growth: operations that say "by growth" allocate L + L/2 + 1 characters for a new length L.
// An allocation that fails leaves the string as it was; operations that report success return
// false then, and operations that make a new string return an empty one.
//
// Narrow strings step over double-byte characters (lead bytes of the narrow code page) wherever
// a character is looked for, changed or moved, so a trail byte is never taken for "\" or a letter.
#pragma once
#include <cstdint>
#include <type_traits>

#include "foundation/object/object.h"

class VString;
class VWideString;

template <typename Char>
class VStringBase : public TZKObject {
public:
    // The string class built on this base, which the operations that make new strings return.
    using String = std::conditional_t<std::is_same_v<Char, char>, VString, VWideString>;

    VStringBase() = default;
    // From NUL-terminated text: null gives no buffer; otherwise capacity by growth (an empty
    // text gets capacity 1).
    explicit VStringBase(const Char* text);
    // A copy always has an owned buffer with capacity = source length (at least 1).
    VStringBase(const VStringBase& source);
    VStringBase(VStringBase&& source) noexcept;
    VStringBase& operator=(const VStringBase& source);  // Assign
    VStringBase& operator=(VStringBase&& source) noexcept;
    ~VStringBase() override;

    // Makes room for count characters and a NUL (count 0 counts as 1); the capacity becomes
    // count. Borrowed text is copied into the new buffer. Text beyond count is cut off.
    virtual bool AllocateBuffer(std::uint32_t count);
    // Releases an owned buffer; data, length and capacity become null and 0.
    virtual void FreeBuffer();

    const Char* GetData() const { return data_; }  // null when there is no buffer
    // Never null: empty text without a buffer.
    const Char* GetText() const { return data_ != nullptr ? data_ : kEmptyText; }
    std::int32_t GetLength() const { return length_; }
    std::uint32_t GetCapacity() const { return capacity_; }
    bool IsEmpty() const { return length_ == 0; }
    bool IsBorrowed() const { return capacity_ == 0 && data_ != nullptr; }
    // The unit at the index; 0 when out of range.
    Char CharAt(std::int32_t index) const { return index >= 0 && index < length_ ? data_[index] : Char{}; }

    // Copies the source. An empty source empties an owned buffer in place; otherwise the
    // capacity becomes source length + 1. Assigning a string to itself does nothing.
    bool Assign(const VStringBase& source);
    // Copies NUL-terminated text with capacity by growth. The string's own data pointer does
    // nothing; null empties the string into a buffer of capacity 1 (nothing happens when it
    // is empty already).
    bool AssignText(const Char* text);
    // The string becomes one character with capacity 15.
    bool AssignChar(Char c);
    // Borrows NUL-terminated text, which must outlive the string and stay unchanged; an owned
    // buffer is released first.
    void AttachText(const Char* text);
    // The same for text whose length is known: length units followed by a NUL.
    void AttachText(const Char* text, std::int32_t length);

    // Appending grows the capacity by growth of the new length n when n reaches the capacity.
    bool Append(const VStringBase& source);
    bool AppendText(const Char* text);
    bool AppendChar(Char c);
    // Makes room for count characters to be filled in place (capacity count + 1 when count
    // reaches the capacity) and returns the buffer; null when no room could be made.
    Char* ReserveBuffer(std::uint32_t count);
    // Sets the length after filling in place: position >= 0 ends the text there (within the
    // capacity); a negative position ends it at the first NUL, looked for below the capacity,
    // or at capacity - 1 when there is none. Without an owned buffer nothing changes.
    void FixLength(std::int32_t position);

    // New strings; capacity = length (at least 1).
    String Concat(const VStringBase& other) const;
    String ConcatText(const Char* text) const;
    // New strings with capacity by growth; an empty result has no buffer. Counts below 0 and
    // beyond the text are clipped to it.
    String Left(std::int32_t count) const;
    String Right(std::int32_t count) const;
    // A negative count means to the end; a negative position counts as 0.
    String Middle(std::int32_t position, std::int32_t count = -1) const;
    // count copies (capacity count x length, at least 1); a negative count repeats the
    // reversed text -count times.
    String Repeat(std::int32_t count) const;
    // Every occurrence of oldText, left to right without overlap, replaced by newText (null:
    // removed). An empty oldText replaces nothing.
    String Replace(const Char* oldText, const Char* newText) const;
    // One character, capacity 15.
    static String VStringBaseFromChar(Char c);

    // Index of the first occurrence of the text at or after start (plain unit comparison); -1
    // when there is none or start is outside the text. An empty or null text is found at start.
    std::int32_t Find(const Char* text, std::int32_t start = 0) const;
    // This string's characters against NUL-terminated text (null counts as empty): the
    // difference of the first differing units, narrow bytes taken as signed values and wide
    // units as unsigned; a proper prefix of the text compares negative.
    std::int32_t Compare(const Char* text) const;
    // As Compare with ASCII a-z folded to A-Z, units taken as unsigned.
    std::int32_t CompareNoCase(const Char* text) const;

    // In place. Narrow: bytes 1 to 32 are blanks; wide: units up to 32.
    void TrimLeft();
    void TrimRight();
    // ASCII letters only.
    void MakeUpper();
    void MakeLower();
    // Reverses the characters; a double-byte character keeps its two bytes in order.
    void MakeReverse();

    // Pointers into the text: after the last "\" or "/" (the whole text when none), and after
    // the last "." that follows it (the terminating NUL when none). A string without a buffer
    // first gets an owned empty one of capacity 16.
    const Char* GetFileName();
    const Char* GetFileExtension();

protected:
    // length characters of text (a negative length: up to its NUL); 0 gives no buffer,
    // otherwise capacity by growth.
    static String FromCounted(const Char* text, std::int32_t length);

    using OtherChar = std::conditional_t<std::is_same_v<Char, char>, char16_t, char>;
    // Text of the other width converted through the narrow code page; length = converted units
    // (count < 0: up to the NUL); capacity by growth; null gives an empty owned buffer.
    bool AssignConverted(const OtherChar* text, std::int32_t count);
    static String FromConverted(const OtherChar* text, std::int32_t count);

    // Index of the first character equal to c at or after start (a narrow trail byte never
    // matches); -1 when none.
    std::int32_t FindUnit(Char c, std::int32_t start) const;
    // Up to and including the last "\" or "/" (empty when none).
    String DirectoryPart() const;
    // The file name up to its last "." (the whole name when it has none).
    String TitlePart() const;

    static std::uint64_t Growth(std::uint64_t length) { return length + length / 2 + 1; }
    // Makes the string hold length units (contents to be written by the caller) in a buffer of
    // at least the given capacity; returns the buffer, null on failure (string unchanged).
    Char* PrepareText(std::uint64_t capacity, std::int32_t length);
    // Replaces the text with count units (which may lie in this string's own buffer) and
    // makes the capacity the given one.
    bool StoreUnits(const Char* units, std::int32_t count, std::uint64_t capacity);
    // Appends count units (which may lie in this string's own buffer).
    bool AppendUnits(const Char* units, std::int32_t count);
    // A new string of a followed by b with capacity = length (at least 1).
    static String JoinUnits(const Char* a, std::int32_t na, const Char* b, std::int32_t nb);

    Char* data_ = nullptr;
    std::int32_t length_ = 0;
    std::uint32_t capacity_ = 0;

private:
    // What GetText gives without a buffer.
    static constexpr Char kEmptyText[1] = {};

    bool Allocate(std::uint64_t count);
    bool MakeWritable();
    bool IsOwnUnit(const Char* p) const;
    // Length in units of the character at index i (2 for a narrow double-byte character).
    std::int32_t CharSize(std::int32_t i) const;
    // Indexes of the last separator and of the last "." after it (-1 when none).
    void ScanPath(std::int32_t* lastSeparator, std::int32_t* lastDot) const;
};

extern template class VStringBase<char>;
extern template class VStringBase<char16_t>;
