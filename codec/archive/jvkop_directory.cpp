/*
 * Turns the entries of one archive directory into the bytes of a "DirEntry" record and back, and
 * keeps them sorted by name in between. AddEntries, AddFileEntry and Read all add through
 * InsertEntry, whose binary search relies on the order left by earlier insertions, so an entry's
 * name must not change while it is in the array. Write computes the record's size, fills one block
 * and hands it to the file in a single call. Read takes the record apart field by field while
 * counting down the bytes left. The size formulas, Write and Read share one layout and must change
 * together.
 */
#include "codec/archive/jvkop_directory.h"

#include <cassert>
#include <cstring>

#include "foundation/core/little_endian.h"
#include "foundation/core/text_compare.h"
#include "foundation/stream/file_object.h"
#include "platform/codepage.h"

namespace {

// Entries are read in pieces of the fixed part; extra information and names are read whole.
constexpr std::uint32_t kFixedBeforeExtra = 36;  // sizes up to and including the extra length

// A short read counts as failure. A count of 0 succeeds without touching the file.
bool ReadExactly(TZKFileObject* file, void* bytes, std::uint32_t count) {
    return count == 0 || file->Read(bytes, count) == count;
}

}  // namespace

bool IsArchiveEntryName(const char* name) {
    if (name == nullptr || name[0] == '\0') return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    for (std::size_t i = 0; name[i] != '\0'; ++i) {
        // Taken as unsigned because bytes from 0x80 up could be negative as plain char and would
        // then fail the test against 0x20.
        const auto c = static_cast<unsigned char>(name[i]);
        // The test of the next byte keeps a lead byte at the very end from carrying the loop past
        // the terminating NUL.
        if (platform::IsAnsiLeadByte(c) && name[i + 1] != '\0') {
            ++i;  // a trail byte may equal "\" without being one
            continue;
        }
        if (c < 0x20 || c == '\\' || c == '/' || c == ':') return false;
    }
    return true;
}

JVKOPFileEntry* JVKOPFileEntry::Clone() const {
    auto* copy = new JVKOPFileEntry;
    if (copy == nullptr) return nullptr;
    copy->plainSize = plainSize;
    copy->attributes = attributes;
    copy->encoding = encoding;
    copy->dataOffset = dataOffset;
    copy->fileTime = fileTime;
    // Only these two steps allocate memory, so a failure here discards the half-filled copy.
    if (!copy->name.Assign(name) || !copy->SetExtraInformation(extra_.Get(), extraLength_)) {
        delete copy;
        return nullptr;
    }
    return copy;
}

bool JVKOPFileEntry::SetExtraInformation(const std::uint8_t* bytes, std::uint32_t length) {
    // Cleared first, so a failed Reserve leaves the length at 0 and the old block is no longer
    // reported as extra information.
    extraLength_ = 0;
    if (length == 0) return true;
    if (!extra_.Reserve(length)) return false;
    std::memcpy(extra_.Get(), bytes, length);
    extraLength_ = length;
    return true;
}

// An entry named "a.txt" without extra information takes 40 + 0 + 5 + 1 = 46 bytes.
std::uint64_t JVKOPFileEntry::GetRecordSize() const {
    // The name is written with its terminating NUL.
    return kJVKOPEntryFixedSize + std::uint64_t{extraLength_} + static_cast<std::uint64_t>(name.GetLength()) +
           1;
}

// Binary search for the first entry whose name is not less than the given one. With "a", "c", "e"
// and the name "d", the middle "c" moves low to 2, then "e" moves high to 2, and 2 is returned. A
// name greater than all others gives GetCount(), so callers check the index before using it.
std::int32_t JVKOPDirectoryArray::FindInsertPosition(const char* name) const {
    std::int32_t low = 0;
    std::int32_t high = GetCount();
    while (low < high) {
        const std::int32_t middle = low + (high - low) / 2;
        if (CompareTextNoCase(GetAt(middle)->name.GetText(), name) < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

JVKOPFileEntry* JVKOPDirectoryArray::FindEntry(const char* name) const {
    const std::int32_t index = FindInsertPosition(name);
    if (index < GetCount() && CompareTextNoCase(GetAt(index)->name.GetText(), name) == 0) return GetAt(index);
    return nullptr;
}

bool JVKOPDirectoryArray::InsertEntry(JVKOPFileEntry* entry) {
    const std::int32_t index = FindInsertPosition(entry->name.GetText());
    if (index < GetCount() && CompareTextNoCase(GetAt(index)->name.GetText(), entry->name.GetText()) == 0) {
        // Pointers to the replaced entry, such as an earlier FindEntry result, dangle from here
        // on.
        delete GetAt(index);
        SetAt(index, entry);
        return true;
    }
    if (!InsertAt(index, entry)) {
        delete entry;
        return false;
    }
    return true;
}

// A failure part way leaves the copies made so far in the array.
bool JVKOPDirectoryArray::AddEntries(const JVKOPDirectoryArray& list) {
    for (std::int32_t i = 0; i < list.GetCount(); ++i) {
        JVKOPFileEntry* copy = list.GetAt(i)->Clone();
        if (copy == nullptr || !InsertEntry(copy)) return false;
    }
    return true;
}

JVKOPFileEntry* JVKOPDirectoryArray::AddFileEntry(const char* name, std::uint32_t attributes,
                                                  std::uint32_t encoding, const std::uint64_t* fileTime) {
    auto* entry = new JVKOPFileEntry;
    if (entry == nullptr) return nullptr;
    entry->attributes = attributes;
    entry->encoding = encoding;
    entry->fileTime = fileTime != nullptr ? *fileTime : 0;
    if (!entry->name.AssignText(name != nullptr ? name : "")) {
        delete entry;
        return nullptr;
    }
    // InsertEntry has already deleted the entry when it fails, so there is nothing to free here.
    return InsertEntry(entry) ? entry : nullptr;
}

std::uint64_t JVKOPDirectoryArray::GetRecordSize() const {
    // The entry count at the start of the record takes 4 bytes.
    std::uint64_t size = 4;
    for (std::int32_t i = 0; i < GetCount(); ++i) size += GetAt(i)->GetRecordSize();
    return size;
}

bool JVKOPDirectoryArray::Write(TZKFileObject* file) const {
    const std::uint64_t size = GetRecordSize();
    // Keeps the size within a positive signed 32-bit value, so the casts to 32 bits below lose
    // nothing.
    if (size > 0x7FFFFFFF) return false;
    VHeapBlock<std::uint8_t> bytes;
    if (!bytes.Reserve(size)) return false;
    std::uint8_t* p = bytes.Get();
    WriteLittleEndian32(p, static_cast<std::uint32_t>(GetCount()));
    p += 4;
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        const JVKOPFileEntry& entry = *GetAt(i);
        WriteLittleEndian64(p, entry.plainSize);
        WriteLittleEndian32(p + 8, entry.attributes);
        WriteLittleEndian32(p + 12, entry.encoding);
        WriteLittleEndian64(p + 16, entry.dataOffset);
        WriteLittleEndian64(p + 24, entry.fileTime);
        WriteLittleEndian32(p + 32, entry.GetExtraLength());
        p += kFixedBeforeExtra;
        if (entry.GetExtraLength() != 0) std::memcpy(p, entry.GetExtraInformation(), entry.GetExtraLength());
        p += entry.GetExtraLength();
        // The stored name length includes the NUL, which the copy below takes from the string
        // itself.
        const auto nameLength = static_cast<std::uint32_t>(entry.name.GetLength()) + 1;
        WriteLittleEndian32(p, nameLength);
        std::memcpy(p + 4, entry.name.GetText(), nameLength);
        p += 4 + nameLength;
    }
    assert(static_cast<std::uint64_t>(p - bytes.Get()) == size);
    return file->Write(bytes.Get(), static_cast<std::uint32_t>(size)) == size;
}

bool JVKOPDirectoryArray::Read(TZKFileObject* file, std::uint64_t length) {
    DeleteAll();
    std::uint8_t word[8];
    if (length < 4 || !ReadExactly(file, word, 4)) return false;
    std::uint64_t left = length - 4;
    // For a record of 86 bytes, 82 are left after the count; 82 / 41 allows at most 2 entries, so
    // a larger count is refused before any entry is read.
    const std::uint32_t count = ReadLittleEndian32(word);
    // Every entry takes at least its fixed part and a one-byte name.
    if (count > left / (kJVKOPEntryFixedSize + 1)) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t fixed[kFixedBeforeExtra];
        // Requires 40 bytes although only 36 are read now. At least 4 are then left for the name's
        // length word, so left - 4 below cannot wrap around.
        if (left < kJVKOPEntryFixedSize || !ReadExactly(file, fixed, kFixedBeforeExtra)) return false;
        left -= kFixedBeforeExtra;
        auto* entry = new JVKOPFileEntry;
        if (entry == nullptr) return false;
        entry->plainSize = ReadLittleEndian64(fixed);
        entry->attributes = ReadLittleEndian32(fixed + 8);
        entry->encoding = ReadLittleEndian32(fixed + 12);
        entry->dataOffset = ReadLittleEndian64(fixed + 16);
        entry->fileTime = ReadLittleEndian64(fixed + 24);
        const std::uint32_t extraLength = ReadLittleEndian32(fixed + 32);
        // The name's length word follows the extra information.
        bool valid = extraLength <= left - 4;
        VHeapBlock<std::uint8_t> extra;
        if (valid && extraLength != 0) {
            valid = extra.Reserve(extraLength) && ReadExactly(file, extra.Get(), extraLength) &&
                    entry->SetExtraInformation(extra.Get(), extraLength);
        }
        if (valid) {
            left -= extraLength;
            valid = ReadExactly(file, word, 4);
            left -= 4;
        }
        const std::uint32_t nameLength = valid ? ReadLittleEndian32(word) : 0;
        valid = valid && nameLength != 0 && nameLength <= left && nameLength < 0x7FFFFFFF;
        if (valid) {
            char* text = entry->name.ReserveBuffer(nameLength);
            valid = text != nullptr && ReadExactly(file, text, nameLength);
            if (valid) {
                // The stored bytes need not contain a NUL, so one is put behind them to give
                // FixLength an end to find.
                text[nameLength] = '\0';
                entry->name.FixLength(-1);  // the name ends at its first NUL
                left -= nameLength;
            }
        }
        if (!valid || !IsArchiveEntryName(entry->name.GetText())) {
            // The entry is not in the array yet and must be deleted here. Entries read before it
            // stay in the array when Read fails.
            delete entry;
            return false;
        }
        // Sorts the entries whatever their order in the record. Of two with the same name the
        // later one remains, so the array can end up with fewer entries than the count says.
        if (!InsertEntry(entry)) return false;
    }
    return true;
}
