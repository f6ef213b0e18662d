/*
 * Moves the basic fields of value records between memory and a file object, going through small
 * byte buffers so that the byte order does not depend on the machine. Readers hand over their
 * result only once all its bytes have arrived. Texts travel in fixed blocks, which keeps the stack
 * buffer small at any length.
 */
#include "script/runtime/values/qs_record_io.h"

#include <utility>

#include "foundation/stream/file_object.h"
#include "foundation/core/little_endian.h"
#include "foundation/text/wide_string.h"
#include "script/runtime/values/qs_str_tag_array.h"

namespace {

constexpr std::int32_t kUnitsPerBlock = 256;

}  // namespace

std::uint64_t GetRecordBytesLeft(TZKFileObject* file) {
    const std::uint64_t length = file->GetLargeLength();
    const std::uint64_t position = file->GetLargePosition();
    // A position past the end counts as nothing left; the unsigned subtraction would otherwise
    // wrap to a huge number.
    return position < length ? length - position : 0;
}

bool ReadRecordInt32(TZKFileObject* file, std::int32_t* value) {
    std::uint8_t bytes[4];
    if (file->Read(bytes, sizeof bytes) != sizeof bytes) return false;
    *value = static_cast<std::int32_t>(ReadLittleEndian32(bytes));
    return true;
}

bool WriteRecordInt32(TZKFileObject* file, std::int32_t value) {
    std::uint8_t bytes[4];
    WriteLittleEndian32(bytes, static_cast<std::uint32_t>(value));
    return file->Write(bytes, sizeof bytes) == sizeof bytes;
}

bool ReadRecordWord64(TZKFileObject* file, std::uint64_t* word) {
    std::uint8_t bytes[8];
    if (file->Read(bytes, sizeof bytes) != sizeof bytes) return false;
    *word = ReadLittleEndian64(bytes);
    return true;
}

bool WriteRecordWord64(TZKFileObject* file, std::uint64_t word) {
    std::uint8_t bytes[8];
    WriteLittleEndian64(bytes, word);
    return file->Write(bytes, sizeof bytes) == sizeof bytes;
}

bool ReadRecordUnits(TZKFileObject* file, std::int32_t length, VWideString* text) {
    // The byte count is formed in 64 bits, so doubling a large length cannot overflow. The check
    // comes before the buffer is reserved.
    if (length < 0 || std::uint64_t{static_cast<std::uint32_t>(length)} * 2 > GetRecordBytesLeft(file)) {
        return false;
    }
    // Filled apart from the caller's text, so a short read halfway leaves that text as it was.
    VWideString read;
    char16_t* units = read.ReserveBuffer(static_cast<std::uint32_t>(length));
    if (units == nullptr) return false;
    std::uint8_t bytes[kUnitsPerBlock * 2];
    for (std::int32_t done = 0; done < length;) {
        // A text of 600 units goes in blocks of 256, 256 and 88 units, that is 512, 512 and 176
        // bytes.
        const std::int32_t n = length - done < kUnitsPerBlock ? length - done : kUnitsPerBlock;
        const auto size = static_cast<std::uint32_t>(n) * 2;
        if (file->Read(bytes, size) != size) return false;
        for (std::int32_t i = 0; i < n; ++i) {
            // Low byte first: the bytes 42 and 30 (hex) give the unit 0x3042.
            units[done + i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        }
        done += n;
    }
    read.FixLength(length);
    *text = std::move(read);
    return true;
}

bool WriteRecordUnits(TZKFileObject* file, const char16_t* units, std::int32_t length) {
    std::uint8_t bytes[kUnitsPerBlock * 2];
    for (std::int32_t done = 0; done < length;) {
        const std::int32_t n = length - done < kUnitsPerBlock ? length - done : kUnitsPerBlock;
        for (std::int32_t i = 0; i < n; ++i) {
            bytes[2 * i] = static_cast<std::uint8_t>(units[done + i]);
            bytes[2 * i + 1] = static_cast<std::uint8_t>(units[done + i] >> 8);
        }
        const auto size = static_cast<std::uint32_t>(n) * 2;
        // A failure here may leave earlier blocks in the file.
        if (file->Write(bytes, size) != size) return false;
        done += n;
    }
    return true;
}

bool WriteRecordText(TZKFileObject* file, const VWideString& text) {
    return WriteRecordInt32(file, text.GetLength()) &&
           WriteRecordUnits(file, text.GetData(), text.GetLength());
}

bool ReadWholeNameList(TZKFileObject* file, VQSStrTagArray* names) {
    std::int32_t count = 0;
    if (!ReadRecordInt32(file, &count)) return false;
    // The count was only peeked at. The list's own reader expects it at the start of the record,
    // so the position goes back by its four bytes.
    file->SeekLarge(-4, kSeekCurrent);
    const std::int32_t before = names->GetCount();
    // Names already in the list are left out of the sum: with 3 before and a count of 2, there
    // must be 5 afterwards.
    return names->Read(file) == 0 && names->GetCount() - before == count;
}
