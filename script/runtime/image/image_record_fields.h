// The fields of the executable image's records: names, counts, position lists and the image value
// record (an int32 kind and its payload), little-endian, one field at a time. The file object is
// the record being read or written, so the bytes it has left are the record's: every count and
// length is checked against them before anything is made.
#pragma once
#include <cstdint>

class TZKFileObject;
class VPtrArray;
class VQSObject;
class VWideString;

// An int32 length L and L UTF-16 units; a missing name is written as the empty one.
bool ReadImageName(TZKFileObject* record, VWideString* name);
bool WriteImageName(TZKFileObject* record, const VWideString* name);

// The rest of the record can hold count entries of at least entryBytes each.
bool RecordCanHold(TZKFileObject* record, std::int32_t count, std::uint32_t entryBytes);
// An int32 count of entries that take at least entryBytes each; a negative count is no entry.
// False when the record cannot hold that many.
bool ReadImageCount(TZKFileObject* record, std::uint32_t entryBytes, std::int32_t* count);

// An int32 count and as many int32 numbers, appended to the list.
bool ReadPositionList(TZKFileObject* record, VPtrArray& list);
bool WritePositionList(TZKFileObject* record, const VPtrArray& list);

// One value as the image keeps initial values: objects of named types come back as empty
// structures carrying the type name, Hashes empty and References without a target. Integers are
// int64 for width 64 and int32 for any other width. Null when the record is short, the kind is
// unknown or Arrays nest too deeply.
VQSObject* ReadImageValue(TZKFileObject* record, std::int32_t integerWidth);
// A missing value is written as a Reference without target. False on a short write or on Arrays
// nested deeper than ReadImageValue accepts.
bool WriteImageValue(TZKFileObject* record, VQSObject* value, std::int32_t integerWidth);
