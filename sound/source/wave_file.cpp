#include "sound/source/wave_file.h"

#include <cstring>

#include "foundation/core/little_endian.h"

namespace {

// The fields of the format record up to the bits per sample; the extra size follows.
constexpr std::uint32_t kFormatFieldsSize = 16;

std::uint16_t Read16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}
void Write16(std::uint8_t* bytes, std::uint16_t value) {
    bytes[0] = static_cast<std::uint8_t>(value);
    bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

struct ChunkHeader {
    char id[4];
    std::uint32_t size;
};

bool ReadChunkHeader(TZKFileObject* file, ChunkHeader* chunk) {
    std::uint8_t bytes[8];
    if (file->Read(bytes, 8) != 8) return false;
    std::memcpy(chunk->id, bytes, 4);
    chunk->size = ReadLittleEndian32(bytes + 4);
    return true;
}

// The bytes between the position and the end of the file.
std::uint64_t BytesLeft(TZKFileObject* file) {
    const std::uint64_t length = file->GetLargeLength();
    const std::uint64_t position = file->GetLargePosition();
    return position < length ? length - position : 0;
}

// Moves past `size` bytes of a chunk and its pad byte.
void SkipChunk(TZKFileObject* file, std::uint64_t size) {
    file->SeekLarge(static_cast<std::int64_t>(size + (size & 1)), kSeekCurrent);
}

// Reads chunk headers, skipping other chunks, until one with the id: false at the end.
bool FindChunk(TZKFileObject* file, const char* id, ChunkHeader* chunk) {
    while (ReadChunkHeader(file, chunk)) {
        if (std::memcmp(chunk->id, id, 4) == 0) return true;
        SkipChunk(file, chunk->size);
    }
    return false;
}

TZKError ReadFormatChunk(TZKFileObject* file, std::uint32_t size, WaveFileContents* contents) {
    // A record shorter than its fixed fields, or longer than the file, is not a format.
    if (size < kFormatFieldsSize || size > BytesLeft(file)) return kMessageWaveFormatRead;
    std::vector<std::uint8_t> bytes(size);
    if (file->Read(bytes.data(), size) != size) return kMessageWaveFormatRead;
    if ((size & 1) != 0) file->SeekLarge(1, kSeekCurrent);
    WaveFormat& format = contents->format;
    format.formatTag = Read16(&bytes[0]);
    format.channels = Read16(&bytes[2]);
    format.samplesPerSec = ReadLittleEndian32(&bytes[4]);
    format.avgBytesPerSec = ReadLittleEndian32(&bytes[8]);
    format.blockAlign = Read16(&bytes[12]);
    format.bitsPerSample = Read16(&bytes[14]);
    // A 16-byte record has no extra size: it reads as zero. PCM keeps no extra bytes, and no
    // format keeps more than its chunk holds.
    format.extraSize = 0;
    contents->extra.clear();
    if (size >= kWaveFormatRecordSize && format.formatTag != kWaveFormatPcm) {
        const std::uint32_t stated = Read16(&bytes[kFormatFieldsSize]);
        const std::uint32_t present = size - kWaveFormatRecordSize;
        format.extraSize = static_cast<std::uint16_t>(stated < present ? stated : present);
        contents->extra.assign(bytes.begin() + kWaveFormatRecordSize,
                               bytes.begin() + kWaveFormatRecordSize + format.extraSize);
    }
    contents->hasFormat = true;
    return nullptr;
}

}  // namespace

TZKError ReadWaveFile(TZKFileObject* file, WaveFileContents* contents) {
    *contents = WaveFileContents();
    std::uint8_t header[12];
    if (file->Read(header, 12) != 12) return kMessageWaveHeaderRead;
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        return kMessageWaveHeaderInvalid;
    ChunkHeader chunk;
    if (!FindChunk(file, "fmt ", &chunk)) return kMessageWaveHeaderInvalid;
    if (const TZKError error = ReadFormatChunk(file, chunk.size, contents); error != nullptr) return error;
    if (!FindChunk(file, "data", &chunk)) return kMessageWaveDataHeaderInvalid;
    // The data is never larger than what the file holds after the header.
    if (chunk.size > BytesLeft(file)) return kMessageWaveDataRead;
    SoundMemory data = AllocateSoundMemory(chunk.size);
    if (chunk.size != 0 && !data) return kNoMemoryText;
    if (file->Read(data.get(), chunk.size) != chunk.size) return kMessageWaveDataRead;
    contents->data = std::move(data);
    contents->dataLength = chunk.size;
    return nullptr;
}

std::int32_t WriteWaveFile(TZKFileObject* file, const WaveFormat& format, const std::uint8_t* extra,
                           const void* data, std::uint32_t length) {
    const std::uint32_t extraSize =
        format.formatTag == kWaveFormatPcm || extra == nullptr ? 0 : format.extraSize;
    const std::uint32_t formatLength = kWaveFormatRecordSize + extraSize;
    const std::uint32_t pad = length & 1;
    std::vector<std::uint8_t> head(20 + formatLength + 8);
    std::uint8_t* p = head.data();
    std::memcpy(p, "RIFF", 4);
    WriteLittleEndian32(p + 4, length + pad + formatLength + 20);
    std::memcpy(p + 8, "WAVE", 4);
    std::memcpy(p + 12, "fmt ", 4);
    WriteLittleEndian32(p + 16, formatLength);
    p += 20;
    Write16(p, format.formatTag);
    Write16(p + 2, format.channels);
    WriteLittleEndian32(p + 4, format.samplesPerSec);
    WriteLittleEndian32(p + 8, format.avgBytesPerSec);
    Write16(p + 12, format.blockAlign);
    Write16(p + 14, format.bitsPerSample);
    Write16(p + 16, static_cast<std::uint16_t>(extraSize));
    if (extraSize != 0) std::memcpy(p + kWaveFormatRecordSize, extra, extraSize);
    p += formatLength;
    std::memcpy(p, "data", 4);
    WriteLittleEndian32(p + 4, length);
    const auto headLength = static_cast<std::uint32_t>(head.size());
    if (file->Write(head.data(), headLength) != headLength) return 1;
    if (length != 0 && file->Write(data, length) != length) return 1;
    const std::uint8_t zero = 0;
    if (pad != 0 && file->Write(&zero, 1) != 1) return 1;
    return 0;
}
