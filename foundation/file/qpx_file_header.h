// The first 64 bytes of a record-container file in memory, and their byte layout on disk.
#pragma once
#include <cstdint>

constexpr std::uint32_t kQPXFileHeaderSize = 64;
constexpr std::uint32_t kQPXRecordHeaderSize = 16;  // 8 tag bytes, u64 data length
constexpr std::uint32_t kQPXTagSize = 8;
constexpr std::uint32_t kQPXSignatureSize = 8;
constexpr std::uint32_t kQPXDescriptionSize = 48;
// The description overlaps the root record header (offset 48) that closing the file writes, so
// only the first 32 of its bytes survive in a closed file.
constexpr std::uint32_t kQPXDescriptionKept = 32;

// File ids of the system's own formats.
constexpr std::uint32_t kQPXFileIdArchive = 0x02000400;
constexpr std::uint32_t kQPXFileIdImage = 0x03000100;  // also animations and sound
constexpr std::uint32_t kQPXFileIdSurfaceAttributes = 0x03001100;
constexpr std::uint32_t kQPXFileIdModel = 0x03001200;
constexpr std::uint32_t kQPXFileIdDescribed = 0xFFFFFFFF;  // identified by the description alone

struct QPXFileHeader {
    std::uint8_t signature[kQPXSignatureSize];
    std::uint32_t fileId;
    std::uint32_t reserved;                 // 0 in every valid file
    char description[kQPXDescriptionSize];  // single-byte text padded with zeros
};

// The header's 64 bytes in file order: signature, u32 file id, u32 reserved, description.
void EncodeQPXFileHeader(const QPXFileHeader& header, std::uint8_t* bytes);
void DecodeQPXFileHeader(const std::uint8_t* bytes, QPXFileHeader* header);
