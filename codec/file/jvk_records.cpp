/*
 * Converts the header structures to and from little-endian bytes by treating each one as a plain
 * run of 32-bit words, and checks image sizes. Field order in the structures is therefore the file
 * layout, and signed fields keep their bit patterns.
 */
#include "codec/file/jvk_records.h"

#include "foundation/core/little_endian.h"

namespace {

// The records are sequences of 32-bit words; these walk them in field order.
template <typename Record>
void EncodeWords(const Record& record, std::uint8_t* bytes) {
    static_assert(sizeof(Record) % 4 == 0);
    const auto* words = reinterpret_cast<const std::uint32_t*>(&record);
    for (std::size_t i = 0; i < sizeof(Record) / 4; ++i) WriteLittleEndian32(bytes + 4 * i, words[i]);
}

template <typename Record>
void DecodeWords(const std::uint8_t* bytes, Record* record) {
    auto* words = reinterpret_cast<std::uint32_t*>(record);
    for (std::size_t i = 0; i < sizeof(Record) / 4; ++i) words[i] = ReadLittleEndian32(bytes + 4 * i);
}

// These tie the structures to the sizes that callers use for their buffers; a field added on one
// side only stops the build.
static_assert(sizeof(JVKFileHeader) == kJVKFileHeaderSize);
static_assert(sizeof(JVKImageInfo) == kJVKImageInfoSize);
static_assert(sizeof(JVKSoundInfo) == kJVKSoundInfoSize);

}  // namespace

// The sign of the height gives only the row order, so it is dropped. 16384 x 16384 is exactly 2^28
// pixels and passes; 32767 x 32767 is within both sides but has too many pixels.
bool IsImageSizeAllowed(std::int64_t width, std::int64_t height) {
    if (height < 0) height = -height;
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) return false;
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= kMaxImagePixels;
}

void EncodeJVKFileHeader(const JVKFileHeader& header, std::uint8_t* bytes) {
    EncodeWords(header, bytes);
}
void DecodeJVKFileHeader(const std::uint8_t* bytes, JVKFileHeader* header) {
    DecodeWords(bytes, header);
}
void EncodeJVKImageInfo(const JVKImageInfo& info, std::uint8_t* bytes) {
    EncodeWords(info, bytes);
}
void DecodeJVKImageInfo(const std::uint8_t* bytes, JVKImageInfo* info) {
    DecodeWords(bytes, info);
}
void EncodeJVKSoundInfo(const JVKSoundInfo& info, std::uint8_t* bytes) {
    EncodeWords(info, bytes);
}
void DecodeJVKSoundInfo(const std::uint8_t* bytes, JVKSoundInfo* info) {
    DecodeWords(bytes, info);
}
