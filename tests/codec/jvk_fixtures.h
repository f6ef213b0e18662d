// Image files built by the tests: a container with id 0x03000100, a "Header  " record and a
// "Stream  " record, each holding the records given.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "codec/file/jvk_records.h"
#include "foundation/file/memory_file.h"
#include "foundation/file/qpx_file.h"

// Packs record structures into bytes and assembles them into a complete file in memory. A test
// turns its structures into record data, tags them and passes them in two groups; BuildJVKFile
// writes each group inside its outer record and returns the finished bytes. Records keep the order
// given, and neither tags nor contents are checked here, so malformed headers can be built as
// easily as valid ones.
struct JVKFixtureRecord {
    std::string tag;  // 8 characters
    std::vector<std::uint8_t> data;
};

inline std::vector<std::uint8_t> FileHeaderRecord(std::uint32_t version = kJVKFileVersion) {
    JVKFileHeader header{version, kJVKContentsImage, 0, 1, 0};
    std::vector<std::uint8_t> bytes(kJVKFileHeaderSize);
    EncodeJVKFileHeader(header, bytes.data());
    return bytes;
}

inline std::vector<std::uint8_t> ImageInfoRecord(const JVKImageInfo& info) {
    std::vector<std::uint8_t> bytes(kJVKImageInfoSize);
    EncodeJVKImageInfo(info, bytes.data());
    return bytes;
}

inline std::vector<std::uint8_t> BuildJVKFile(const std::vector<JVKFixtureRecord>& header,
                                              const std::vector<JVKFixtureRecord>& stream) {
    // The extra 4096 bytes leave room for the container's own header and the two outer records.
    std::size_t size = 4096;
    for (const auto* group : {&header, &stream})
        for (const JVKFixtureRecord& record : *group) size += record.data.size() + kQPXRecordHeaderSize;
    VMemoryFile file;
    file.Create(static_cast<std::uint32_t>(size));
    {
        QPXFileHeader fileHeader;
        QPXFile::SetFileHeader(&fileHeader, kQPXFileIdImage, nullptr);
        QPXFile qpx;
        qpx.Open(&file, &fileHeader);
        for (const auto* group : {&header, &stream}) {
            qpx.DescendRecord(group == &header ? "Header  " : "Stream  ");
            for (const JVKFixtureRecord& record : *group) {
                qpx.DescendRecord(record.tag.c_str());
                qpx.Write(record.data.data(), static_cast<std::uint32_t>(record.data.size()));
                qpx.AscendRecord();
            }
            qpx.AscendRecord();
        }
        // Closing comes before the length is taken, so that the bytes copied out are those of the
        // finished file.
        qpx.Close();
    }
    std::vector<std::uint8_t> bytes(file.GetLength());
    file.Seek(0, kSeekBegin);
    file.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return bytes;
}
