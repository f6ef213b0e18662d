// Streams and byte builders for the record-container tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/file/memory_file.h"
#include "foundation/file/qpx_file.h"

using Bytes = std::vector<std::uint8_t>;

// The 64-byte file header as bytes: default signature, the id, the reserved word, and the
// description followed by the root record header (zero tag, the root length).
Bytes QPXHeaderBytes(std::uint32_t fileId, std::uint32_t reserved, const std::string& description,
                     std::uint64_t rootLength);
void AppendLittleEndian64(Bytes& bytes, std::uint64_t value);
// A record header: the 8 tag bytes and the stored length.
void AppendRecordHeader(Bytes& bytes, const char* tag, std::uint64_t length);
// A whole record: header with the data's length, then the data.
void AppendRecord(Bytes& bytes, const char* tag, const Bytes& data);
Bytes MemoryFileBytes(VMemoryFile& file);

// A stream over an owned memory file that can be made to fail: writes that start before a
// position are refused, writes stop after a byte budget, seeks fail (reporting 0 and staying),
// and it cannot be duplicated.
class FaultyFile : public TZKFileObject {
    TZK_DECLARE_CLASS(FaultyFile, TZKFileObject)

public:
    FaultyFile();

    std::uint64_t refuseWritesBefore = 0;
    std::uint64_t writeBudget = UINT64_MAX;
    bool seeksFail = false;

    Bytes Contents() { return MemoryFileBytes(data_); }

    TZKFileObject* Duplicate() override { return nullptr; }
    std::uint32_t Read(void* buffer, std::uint32_t count) override { return data_.Read(buffer, count); }
    std::uint32_t Write(const void* buffer, std::uint32_t count) override;
    std::uint32_t GetLength() override { return data_.GetLength(); }
    std::uint32_t Seek(std::int32_t offset, int method) override;
    std::uint32_t GetPosition() override { return data_.GetPosition(); }

private:
    VMemoryFile data_;
};
