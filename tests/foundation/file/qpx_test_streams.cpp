/*
 * Builds expected container bytes by hand and supplies a stream with controllable failures. The
 * byte builders append to one growing vector, so call order is layout order.
 */
#include "qpx_test_streams.h"

#include <algorithm>

Bytes QPXHeaderBytes(std::uint32_t fileId, std::uint32_t reserved, const std::string& description,
                     std::uint64_t rootLength) {
    Bytes bytes = {'V', 'o', 's', 'k', 'u', 0x1A, 0, 0};
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(fileId >> (8 * i)));
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(reserved >> (8 * i)));
    Bytes text(32, 0);
    std::copy_n(description.begin(), std::min<std::size_t>(description.size(), 32), text.begin());
    bytes.insert(bytes.end(), text.begin(), text.end());
    // Seven written zeros plus the literal's terminator make the 8 tag bytes the callee copies.
    // The total is 8 + 4 + 4 + 32 + 8 + 8 = 64.
    AppendRecordHeader(bytes, "\0\0\0\0\0\0\0", rootLength);
    return bytes;
}

void AppendLittleEndian64(Bytes& bytes, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void AppendRecordHeader(Bytes& bytes, const char* tag, std::uint64_t length) {
    // Copies 8 bytes regardless of terminators, so the tag must point to at least 8 readable
    // bytes.
    bytes.insert(bytes.end(), tag, tag + 8);
    AppendLittleEndian64(bytes, length);
}

void AppendRecord(Bytes& bytes, const char* tag, const Bytes& data) {
    AppendRecordHeader(bytes, tag, data.size());
    bytes.insert(bytes.end(), data.begin(), data.end());
}

Bytes MemoryFileBytes(VMemoryFile& file) {
    const std::uint8_t* data = file.GetBuffer();
    return data != nullptr ? Bytes(data, data + file.GetLength()) : Bytes{};
}

FaultyFile::FaultyFile() {
    data_.Create(0);
    attributes_ = kFileCreate | kFileRead | kFileWrite;
}

std::uint32_t FaultyFile::Write(const void* buffer, std::uint32_t count) {
    if (data_.GetPosition() < refuseWritesBefore) return 0;
    // The budget spans calls: with 10 left, two writes of 8 accept 8, then 2, and later ones
    // return 0.
    count = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, writeBudget));
    writeBudget -= count;
    return data_.Write(buffer, count);
}

std::uint32_t FaultyFile::Seek(std::int32_t offset, int method) {
    return seeksFail ? 0 : data_.Seek(offset, method);
}
