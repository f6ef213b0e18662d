// The entries of one archive directory in memory, kept in name order, and the bytes of the
// "DirEntry" record they are read from and written to.
#pragma once
#include <cstdint>

#include "foundation/object/heap_block.h"
#include "foundation/object/obj_array.h"
#include "foundation/text/narrow_string.h"

class TZKFileObject;

constexpr std::uint32_t kJVKOPAttributeDirectory = 0x10;

// Entry encodings.
constexpr std::uint32_t kJVKOPEncodingRaw = 0;
constexpr std::uint32_t kJVKOPEncodingCode = 0x80000010;
constexpr std::uint32_t kJVKOPEncodingCrypt = 0x40000000;
constexpr std::uint32_t kJVKOPEncodingCodeCrypt = 0xC0000010;

// The fixed part of an entry in a "DirEntry" record with the two length words: sizes, attributes,
// encoding, offset, time, extra-information length and name length.
constexpr std::uint32_t kJVKOPEntryFixedSize = 40;

// One entry: the plain size, attributes, encoding, data offset and file time as the directory
// record holds them, with its own copies of the extra information and the name.
class JVKOPFileEntry : public TZKObject {
    TZK_DECLARE_CLASS(JVKOPFileEntry, TZKObject)
public:
    JVKOPFileEntry() = default;
    JVKOPFileEntry(const JVKOPFileEntry&) = delete;
    JVKOPFileEntry& operator=(const JVKOPFileEntry&) = delete;

    // A copy of every field; null when memory cannot be had.
    JVKOPFileEntry* Clone() const;
    // false when memory cannot be had (the entry then has no extra information).
    bool SetExtraInformation(const std::uint8_t* bytes, std::uint32_t length);
    const std::uint8_t* GetExtraInformation() const { return extra_.Get(); }
    std::uint32_t GetExtraLength() const { return extraLength_; }
    bool IsDirectory() const { return (attributes & kJVKOPAttributeDirectory) != 0; }
    // The bytes the entry takes in a directory record.
    std::uint64_t GetRecordSize() const;

    std::uint64_t plainSize = 0;
    std::uint32_t attributes = 0;
    std::uint32_t encoding = kJVKOPEncodingRaw;
    std::uint64_t dataOffset = 0;
    std::uint64_t fileTime = 0;  // carried along unchanged
    VString name;

private:
    VHeapBlock<std::uint8_t> extra_;
    std::uint32_t extraLength_ = 0;
};

// An owning array of entries in ascending name order, names compared without regard to ASCII
// case; a name occurs once.
class JVKOPDirectoryArray : public VObjArray<JVKOPFileEntry> {
public:
    JVKOPDirectoryArray() = default;

    // Inserts a copy of every entry of the list at its name position, replacing an entry of the
    // same name. false when memory ran out.
    bool AddEntries(const JVKOPDirectoryArray& list);
    // Inserts the entry (owned from now on) at its name position, replacing and deleting an
    // entry of the same name. false (the entry deleted) when memory ran out.
    bool InsertEntry(JVKOPFileEntry* entry);
    // A new entry of size 0, offset 0 and no extra information; null when memory ran out.
    JVKOPFileEntry* AddFileEntry(const char* name, std::uint32_t attributes, std::uint32_t encoding,
                                 const std::uint64_t* fileTime);
    // The entry of that name, or null.
    JVKOPFileEntry* FindEntry(const char* name) const;
    // The index of the entry of that name, or where it would be inserted.
    std::int32_t FindInsertPosition(const char* name) const;

    // The size of the "DirEntry" record's data for these entries.
    std::uint64_t GetRecordSize() const;
    // Writes the record's data; false when the file takes fewer bytes or memory ran out.
    bool Write(TZKFileObject* file) const;
    // Reads `length` bytes of a record's data into the array (emptied first). Every count and
    // length is checked against what is left of the record; a name must be one archive path
    // component. false for a record that does not hold such a directory, or when memory ran out.
    bool Read(TZKFileObject* file, std::uint64_t length);
};

// Whether the name can be one component of an archive path: not empty, not "." or "..", without
// "\", "/" or ":" (so no absolute path or drive), without control characters.
bool IsArchiveEntryName(const char* name);
