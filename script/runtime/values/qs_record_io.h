// The fields of value records: 32-bit integers, 64-bit words and UTF-16 texts, little-endian, read
// and written one field at a time through a file object. Readers bound every count by the bytes the file
// still holds, so a damaged record never makes them allocate or read more than is there.
#pragma once
#include <cstdint>

class TZKFileObject;
class VQSStrTagArray;
class VWideString;

// The bytes between the file's position and its end.
std::uint64_t GetRecordBytesLeft(TZKFileObject* file);

// False on a short read or write (the out value unchanged).
bool ReadRecordInt32(TZKFileObject* file, std::int32_t* value);
bool WriteRecordInt32(TZKFileObject* file, std::int32_t value);
bool ReadRecordWord64(TZKFileObject* file, std::uint64_t* word);
bool WriteRecordWord64(TZKFileObject* file, std::uint64_t word);

// length UTF-16 units into the text; false (text unchanged) when the length is negative, when
// fewer bytes are left or when memory cannot be had.
bool ReadRecordUnits(TZKFileObject* file, std::int32_t length, VWideString* text);
// The units alone, without a length.
bool WriteRecordUnits(TZKFileObject* file, const char16_t* units, std::int32_t length);
// An int32 length and the units of the text.
bool WriteRecordText(TZKFileObject* file, const VWideString& text);

// A name list record appended to the names, refused (false) unless every entry it counts is
// there: the list's own reader stops quietly where a record ends early.
bool ReadWholeNameList(TZKFileObject* file, VQSStrTagArray* names);
