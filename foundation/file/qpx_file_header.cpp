/*
 * Moves the header field by field between the struct and its 64 bytes on disk, so host byte order
 * and struct padding do not reach the file; the caller provides at least 64 bytes, and no value is
 * checked.
 */
#include "foundation/file/qpx_file_header.h"

#include <cstring>

#include "foundation/core/little_endian.h"

void EncodeQPXFileHeader(const QPXFileHeader& header, std::uint8_t* bytes) {
    std::memcpy(bytes, header.signature, kQPXSignatureSize);
    WriteLittleEndian32(bytes + 8, header.fileId);
    WriteLittleEndian32(bytes + 12, header.reserved);
    std::memcpy(bytes + 16, header.description, kQPXDescriptionSize);
}

void DecodeQPXFileHeader(const std::uint8_t* bytes, QPXFileHeader* header) {
    std::memcpy(header->signature, bytes, kQPXSignatureSize);
    header->fileId = ReadLittleEndian32(bytes + 8);
    header->reserved = ReadLittleEndian32(bytes + 12);
    std::memcpy(header->description, bytes + 16, kQPXDescriptionSize);
}
