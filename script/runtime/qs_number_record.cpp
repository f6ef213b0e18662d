/*
 * Shifts, not a memory copy, split and rebuild each 64-bit word, so a record's bytes don't depend
 * on the host's byte order.
 */
#include "foundation/file_object.h"
#include "script/runtime/qs_number_support.h"

bool WriteRecordWord64(TZKFileObject* file, std::uint64_t word) {
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
    return file->Write(bytes, sizeof bytes) == sizeof bytes;
}

bool ReadRecordWord64(TZKFileObject* file, std::uint64_t* word) {
    std::uint8_t bytes[8];
    if (file->Read(bytes, sizeof bytes) != sizeof bytes) return false;
    std::uint64_t value = 0;
    // Highest byte first: 34 12 and six zeros give 0x1234.
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
    *word = value;
    return true;
}
