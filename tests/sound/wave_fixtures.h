// WAVE files built by the tests: a RIFF header and chunks, each padded to an even length.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/core/little_endian.h"
#include "sound/mix/wave_format.h"

using Bytes = std::vector<std::uint8_t>;

inline void Append32(Bytes* bytes, std::uint32_t value) {
    const std::size_t at = bytes->size();
    bytes->resize(at + 4);
    WriteLittleEndian32(bytes->data() + at, value);
}
inline void Append16(Bytes* bytes, std::uint32_t value) {
    bytes->push_back(static_cast<std::uint8_t>(value));
    bytes->push_back(static_cast<std::uint8_t>(value >> 8));
}

// A chunk with its stated size (by default that of its data) and its pad byte.
inline Bytes Chunk(const std::string& id, const Bytes& data, std::int64_t statedSize = -1) {
    Bytes bytes(id.begin(), id.end());
    Append32(&bytes, statedSize < 0 ? static_cast<std::uint32_t>(data.size())
                                    : static_cast<std::uint32_t>(statedSize));
    bytes.insert(bytes.end(), data.begin(), data.end());
    if (data.size() % 2 != 0) bytes.push_back(0);
    return bytes;
}

// The format record: 16 bytes, or 18 with the extra size and the extra bytes.
inline Bytes FormatRecord(const WaveFormat& format, bool withExtraSize, const Bytes& extra = {}) {
    Bytes bytes;
    Append16(&bytes, format.formatTag);
    Append16(&bytes, format.channels);
    Append32(&bytes, format.samplesPerSec);
    Append32(&bytes, format.avgBytesPerSec);
    Append16(&bytes, format.blockAlign);
    Append16(&bytes, format.bitsPerSample);
    if (withExtraSize) {
        Append16(&bytes, static_cast<std::uint32_t>(extra.size()));
        bytes.insert(bytes.end(), extra.begin(), extra.end());
    }
    return bytes;
}

inline Bytes RiffFile(const std::vector<Bytes>& chunks, const char* form = "WAVE") {
    Bytes body(form, form + 4);
    for (const Bytes& chunk : chunks) body.insert(body.end(), chunk.begin(), chunk.end());
    Bytes bytes = {'R', 'I', 'F', 'F'};
    Append32(&bytes, static_cast<std::uint32_t>(body.size()));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}
