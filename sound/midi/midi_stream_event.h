// The stream events that loaded music is kept as: a delta time in ticks, a stream id (0), an event
// word with the kind in the high byte and parameters in the low 24 bits, and for a long event (bit
// 31) its bytes, padded to a multiple of 4. All words little-endian.
#pragma once
#include <cstdint>

#include "foundation/core/little_endian.h"

constexpr std::uint32_t kMidiEventHeaderBytes = 12;
constexpr std::uint32_t kMidiEventShort = 0x00000000;
constexpr std::uint32_t kMidiEventTempo = 0x01000000;
constexpr std::uint32_t kMidiEventNop = 0x02000000;
constexpr std::uint32_t kMidiEventCallback = 0x40000000;
constexpr std::uint32_t kMidiEventLong = 0x80000000;
constexpr std::uint32_t kMidiEventParameters = 0x00FFFFFF;
// A buffer that holds more than this many bytes is closed after the event that brought it there.
constexpr std::uint32_t kMidiBufferLimit = 65023;
// Microseconds per quarter note until the music sets a tempo.
constexpr std::uint32_t kMidiDefaultTempo = 500000;

struct MidiStreamEvent {
    std::uint32_t delta = 0;
    std::uint32_t event = 0;
    const std::uint8_t* bytes = nullptr;  // a long event's bytes, inside the buffer
    // Bytes of the event in its buffer, the padded bytes included.
    std::uint32_t size = 0;

    bool IsLong() const { return (event & kMidiEventLong) != 0; }
    std::uint32_t Kind() const { return event & 0x3F000000; }
    std::uint32_t Parameters() const { return event & kMidiEventParameters; }
};

inline std::uint32_t PaddedMidiLength(std::uint32_t length) {
    return (length + 3) & ~3u;
}

// The event at the offset of a buffer; false when the buffer ends before it does.
inline bool ReadMidiStreamEvent(const std::uint8_t* buffer, std::uint32_t length, std::uint32_t offset,
                                MidiStreamEvent* out) {
    if (offset > length || length - offset < kMidiEventHeaderBytes) return false;
    out->delta = ReadLittleEndian32(buffer + offset);
    out->event = ReadLittleEndian32(buffer + offset + 8);
    out->size = kMidiEventHeaderBytes;
    out->bytes = nullptr;
    if (out->IsLong()) {
        const std::uint32_t padded = PaddedMidiLength(out->Parameters());
        if (length - offset - kMidiEventHeaderBytes < padded) return false;
        out->bytes = buffer + offset + kMidiEventHeaderBytes;
        out->size += padded;
    }
    return true;
}
