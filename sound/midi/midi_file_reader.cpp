/*
 * Turns a Standard MIDI File into stream buffers of events in time order by merging its tracks
 * into one. ReadMidiFile checks the header and loads the tracks; Merge then moves from tick to
 * tick, letting Merger collect the events of one tick and write them once the time advances. Long
 * events point into the track data until they are written, so the tracks must outlive the merge.
 * Broken data inside a track ends that track alone, while a bad header, a short read or a failed
 * buffer fails the load and leaves the music cleared.
 */
#include "sound/midi/midi_file_reader.h"

#include <cstring>
#include <vector>

#include "foundation/core/error.h"
#include "sound/midi/midi_messages.h"
#include "sound/midi/midi_stream_event.h"
#include "sound/mix/sound_memory.h"

namespace {

// Bytes that may precede the header.
constexpr std::uint32_t kHeaderPrefix = 128;
// Four bytes of 7 bits each, so a quantity is at most 0x0FFFFFFF.
constexpr std::uint32_t kLongestQuantity = 4;

bool ReadExactly(TZKFileObject* file, void* buffer, std::uint32_t count) {
    return file->Read(buffer, count) == count;
}

std::uint32_t BigEndian32(const std::uint8_t* bytes) {
    // Each byte is widened first, because shifting a promoted int by 24 would reach the sign bit
    // for bytes from 0x80 up.
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

std::uint32_t BigEndian16(const std::uint8_t* bytes) {
    return (std::uint32_t{bytes[0]} << 8) | bytes[1];
}

// Owns one track's bytes and the reading state in them. position never passes length, so Left
// cannot wrap. pendingDelta is the time from the current merge tick to the track's next event, a
// runningStatus of 0 means none so far, and an ended track takes no further part in the merge.
struct Track {
    SoundMemory data;
    std::uint32_t length = 0;
    std::uint32_t position = 0;
    std::uint32_t pendingDelta = 0;
    std::uint8_t runningStatus = 0;
    bool ended = false;

    std::uint32_t Left() const { return length - position; }
    // A variable-length quantity of at most four bytes; false (the track ended) when it breaks off.
    bool ReadQuantity(std::uint32_t* value) {
        std::uint32_t result = 0;
        for (std::uint32_t i = 0; i < kLongestQuantity && position < length; ++i) {
            const std::uint8_t byte = data[position++];
            // The bytes 0x81 0x48 give 1, then 1 × 128 + 72 = 200; the clear top bit of 0x48 ends
            // the quantity.
            result = (result << 7) | (byte & 0x7F);
            if ((byte & 0x80) == 0) {
                *value = result;
                return true;
            }
        }
        // Reached when the data runs out and also when all four bytes have their top bit set.
        ended = true;
        return false;
    }
    bool ReadByte(std::uint8_t* value) {
        if (position >= length) {
            ended = true;
            return false;
        }
        *value = data[position++];
        return true;
    }
    // Skips n bytes that must be there.
    bool Skip(std::uint32_t n) {
        // Compared with what is left, since position + n could overflow for a large n.
        if (n > Left()) {
            ended = true;
            return false;
        }
        position += n;
        return true;
    }
};

// One event of the current tick, before it is written.
struct TickEvent {
    std::uint32_t event;
    // A long event's bytes in the track, and whether a leading 0xF0 goes before them.
    const std::uint8_t* bytes = nullptr;
    // When set, LongLength counts the 0xF0 although bytes does not hold it, so only LongLength() -
    // 1 bytes may be read there.
    bool leadingF0 = false;

    std::uint32_t LongLength() const { return event & kMidiEventParameters; }
    bool IsGeneralMidiOn() const {
        // F0 7E <device> 09 01 F7.
        return (event & kMidiEventLong) != 0 && leadingF0 && LongLength() == 6 && bytes[0] == 0x7E &&
               bytes[2] == 0x09 && bytes[3] == 0x01 && bytes[4] == 0xF7;
    }
    // Accepts program changes and the bank select controllers 0 and 32 on any channel: a status of
    // 0xC5 masks to 0xC0.
    bool IsProgramOrBank() const {
        if ((event & 0xFF000000) != kMidiEventShort) return false;
        const std::uint32_t status = event & 0xF0;
        const std::uint32_t controller = (event >> 8) & 0xFF;
        return status == 0xC0 || (status == 0xB0 && (controller == 0 || controller == 32));
    }
    bool IsMidiMessage() const {
        return (event & kMidiEventLong) != 0 || (event & 0xFF000000) == kMidiEventShort;
    }
};

// Begin must come first, then ReadTick and Flush in turn, and Finish last. The music owns the
// buffers; current_ is the one added last, to which events are written.
class Merger {
public:
    explicit Merger(MidiMusicData* music) : music_(music) {}

    bool Begin() { return NewBuffer(); }
    // Reads the events of the track at its pending delta of 0 until its next delta is not 0.
    bool ReadTick(Track& track);
    // Writes the tick's events with the delta before the tick; a tick that gave no events passes
    // its time on to the next one.
    bool Flush(std::uint32_t delta);
    // Keeps the last buffer when it holds events.
    bool Finish();

private:
    bool ReadEvent(Track& track);
    bool Write(const TickEvent& event, std::uint32_t delta);
    bool NewBuffer();

    MidiMusicData* music_;
    VStreamBuffer* current_ = nullptr;
    std::vector<TickEvent> tick_;
    // Time of ticks that gave no events, passed on to the next tick that does.
    std::uint64_t carried_ = 0;
};

bool Merger::NewBuffer() {
    current_ = new VStreamBuffer();
    if (current_ == nullptr) return false;
    if (music_->buffers.Add(current_) < 0) {
        delete current_;
        current_ = nullptr;
        return false;
    }
    return true;
}

// Reads one event, whose delta has already been taken. False means only that a new buffer could
// not be made; broken data sets ended and returns true, so the other tracks go on.
bool Merger::ReadEvent(Track& track) {
    std::uint8_t status;
    if (!track.ReadByte(&status)) return true;
    if (status == 0xFF) {
        std::uint8_t type;
        std::uint32_t length;
        if (!track.ReadByte(&type) || !track.ReadQuantity(&length) || length > track.Left()) {
            track.ended = true;
            return true;
        }
        if (type == 0x2F) {
            track.ended = true;
            return true;
        }
        if (type == 0x51 && length >= 3) {
            const std::uint8_t* at = &track.data[track.position];
            // Microseconds per quarter note: the bytes 07 A1 20 give 500000.
            const std::uint32_t tempo = (std::uint32_t{at[0]} << 16) | (std::uint32_t{at[1]} << 8) | at[2];
            tick_.push_back({kMidiEventTempo | kMidiEventCallback | tempo});
        }
        track.Skip(length);
        return true;
    }
    if (status == 0xF0 || status == 0xF7) {
        std::uint32_t length;
        if (!track.ReadQuantity(&length) || length > track.Left()) {
            track.ended = true;
            return true;
        }
        const std::uint8_t* bytes = &track.data[track.position];
        track.Skip(length);
        // An empty message, or a lone F7, marks the loop start, and only the first such mark
        // counts. Merge has already written the earlier ticks, while this tick's events still wait
        // in tick_, so a fresh buffer begins exactly with the loop's tick. A current buffer that
        // is still empty serves as it is.
        if (length == 0 || (length == 1 && bytes[0] == 0xF7)) {
            if (!music_->loopFound) {
                music_->loopFound = true;
                if (current_->GetLength() != 0 && !NewBuffer()) return false;
                music_->loopBuffer = static_cast<std::uint32_t>(music_->buffers.GetCount() - 1);
            }
            return true;
        }
        // The 0xF0 is not among the track's bytes but is part of the message, so 5 bytes after
        // 0xF0 make a total of 6.
        const std::uint32_t total = status == 0xF0 ? length + 1 : length;
        // A message too long for the event word's 24 bits cannot be carried.
        if (total > kMidiEventParameters) return true;
        tick_.push_back({kMidiEventLong | total, bytes, status == 0xF0});
        return true;
    }
    if (status > 0xF0) {
        tick_.push_back({kMidiEventShort | status});
        return true;
    }
    std::uint8_t data[2] = {0, 0};
    std::uint32_t have = 0;
    if (status < 0x80) {
        // A data byte: the running status applies; without one the track cannot go on.
        if (track.runningStatus == 0) {
            track.ended = true;
            return true;
        }
        // The byte just read was data and not a status: with running status 0x90, the bytes 3C 40
        // give the message 0x403C90.
        data[have++] = status;
        status = track.runningStatus;
    } else {
        track.runningStatus = status;
    }
    const std::uint32_t kind = status & 0xF0;
    // Program change and channel pressure have one data byte, leaving data[1] at 0; the other
    // channel messages have two.
    const std::uint32_t needed = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
    for (; have < needed; ++have) {
        if (!track.ReadByte(&data[have])) return true;
    }
    const std::uint32_t message = status | (std::uint32_t{data[0]} << 8) | (std::uint32_t{data[1]} << 16);
    // Controller 7, the channel volume, is not stored as a short message. Its word still holds the
    // channel and value for whoever handles the callback.
    if (kind == 0xB0 && data[0] == 7) {
        tick_.push_back({kMidiEventNop | kMidiEventCallback | message});
    } else {
        tick_.push_back({kMidiEventShort | message});
    }
    return true;
}

bool Merger::ReadTick(Track& track) {
    while (!track.ended) {
        if (!ReadEvent(track)) return false;
        std::uint32_t delta;
        // A delta that breaks off sets ended; the events already in tick_ are still written by the
        // next Flush.
        if (track.ended || !track.ReadQuantity(&delta)) break;
        if (delta != 0) {
            track.pendingDelta = delta;
            break;
        }
    }
    return true;
}

bool Merger::Write(const TickEvent& event, std::uint32_t delta) {
    // Bytes 4 to 7, between the delta and the event word, stay zero.
    std::uint8_t header[kMidiEventHeaderBytes] = {};
    WriteLittleEndian32(header, delta);
    WriteLittleEndian32(header + 8, event.event);
    if (current_->Write(header, kMidiEventHeaderBytes) != kMidiEventHeaderBytes) return false;
    if ((event.event & kMidiEventLong) != 0) {
        const std::uint32_t length = event.LongLength();
        std::uint8_t* at = current_->GetWriteBuffer(PaddedMidiLength(length));
        if (at == nullptr) return false;
        // Clears the padding that follows the message's own bytes.
        std::memset(at, 0, PaddedMidiLength(length));
        if (event.leadingF0) {
            at[0] = 0xF0;
            std::memcpy(at + 1, event.bytes, length - 1);
        } else {
            std::memcpy(at, event.bytes, length);
        }
        current_->CommitWriteBuffer(PaddedMidiLength(length));
    }
    // The limit is tested after the write, so an event is never split between buffers, though a
    // buffer may pass the limit by its last event. The new buffer may stay empty; Finish then
    // removes it.
    return current_->GetLength() <= kMidiBufferLimit || NewBuffer();
}

bool Merger::Flush(std::uint32_t delta) {
    // Summed in 64 bits and capped below, so long stretches without events cannot wrap. If a tick
    // 100 after the last gave nothing and the next comes 50 later, its first event gets 150.
    const std::uint64_t total = carried_ + delta;
    if (tick_.empty()) {
        carried_ = total;
        return true;
    }
    std::uint32_t pending = total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(total);
    bool (TickEvent::*const passes[])()
        const = {&TickEvent::IsGeneralMidiOn, &TickEvent::IsProgramOrBank, &TickEvent::IsMidiMessage};
    std::vector<bool> written(tick_.size(), false);
    // Sets the order within a tick: General MIDI on first, then bank and program changes so that
    // they precede the notes, then the other MIDI messages. The extra last pass has no test and
    // writes what remains, such as tempo and volume events. Within a pass the reading order is
    // kept.
    for (std::size_t pass = 0; pass <= std::size(passes); ++pass) {
        for (std::size_t i = 0; i < tick_.size(); ++i) {
            if (written[i] || (pass < std::size(passes) && !(tick_[i].*passes[pass])())) continue;
            written[i] = true;
            if (!Write(tick_[i], pending)) return false;
            // Only the tick's first event carries the time; the rest sound at the same moment.
            pending = 0;
        }
    }
    tick_.clear();
    carried_ = 0;
    return true;
}

bool Merger::Finish() {
    // The last buffer is empty when nothing was written to it after it was made.
    if (current_->GetLength() == 0) {
        music_->buffers.DeleteRange(music_->buffers.GetCount() - 1, 1);
        current_ = nullptr;
    }
    return true;
}

bool ReadHeader(TZKFileObject* file, std::uint32_t* trackCount, std::uint32_t* division) {
    std::uint8_t bytes[kHeaderPrefix];
    if (!ReadExactly(file, bytes, 4)) {
        TraceMessage("%s\n", kMessageMidiLoadFailed);
        return false;
    }
    if (std::memcmp(bytes, "MThd", 4) != 0) {
        // The header may also follow a prefix of 128 bytes. Four of them have been read already,
        // so 124 are skipped before the next four are compared.
        if (!ReadExactly(file, bytes, kHeaderPrefix - 4) || !ReadExactly(file, bytes, 4) ||
            std::memcmp(bytes, "MThd", 4) != 0) {
            TraceMessage("%s\n", kMessageMidiLoadFailed);
            return false;
        }
    }
    // The ten bytes are the chunk length, which must be 6, followed by two bytes each for format,
    // track count and division.
    if (!ReadExactly(file, bytes, 10) || BigEndian32(bytes) != 6) return false;
    const std::uint32_t format = BigEndian16(bytes + 4);
    *trackCount = format == 0 ? 1 : BigEndian16(bytes + 6);
    *division = BigEndian16(bytes + 8);
    // Ticks per quarter note only: 0 has no time, and SMPTE frames (the top bit) are not kept.
    return *division != 0 && (*division & 0x8000) == 0;
}

bool ReadTrack(TZKFileObject* file, Track* track) {
    std::uint8_t header[8];
    if (!ReadExactly(file, header, 8) || std::memcmp(header, "MTrk", 4) != 0) return false;
    const std::uint32_t length = BigEndian32(header + 4);
    // The length is believed only as far as the file goes.
    const std::uint64_t position = file->GetLargePosition();
    const std::uint64_t size = file->GetLargeLength();
    if (position > size || length > size - position) return false;
    track->length = length;
    if (length != 0) {
        track->data = AllocateSoundMemory(length);
        if (!track->data || !ReadExactly(file, track->data.get(), length)) return false;
    }
    // An empty track, or one whose first delta breaks off, counts as ended and does not fail the
    // load.
    track->ended = !track->ReadQuantity(&track->pendingDelta);
    return true;
}

bool Merge(std::vector<Track>& tracks, MidiMusicData* music) {
    Merger merger(music);
    if (!merger.Begin()) return false;
    std::uint32_t delta = 0;
    for (;;) {
        Track* next = nullptr;
        for (Track& track : tracks) {
            // The strict comparison lets the earlier track in the file win a tie, which keeps
            // events of the same tick in track order.
            if (!track.ended && (next == nullptr || track.pendingDelta < next->pendingDelta)) next = &track;
        }
        if (next == nullptr) break;
        const std::uint32_t m = next->pendingDelta;
        // With 10 and 30 ticks pending, m is 10 and the tracks are left with 0 and 20. Flush
        // writes the previous tick with its own delta before 10 becomes the delta of the new one.
        // When m is 0, another track simply adds to the tick being collected.
        if (m > 0) {
            for (Track& track : tracks) {
                if (!track.ended) track.pendingDelta -= m;
            }
            if (!merger.Flush(delta)) return false;
            delta = m;
        }
        if (!merger.ReadTick(*next)) return false;
    }
    // The last tick has no later one to cause its writing, so it is flushed here.
    return merger.Flush(delta) && merger.Finish();
}

}  // namespace

bool ReadMidiFile(TZKFileObject* file, MidiMusicData* music) {
    music->Clear();
    std::uint32_t trackCount = 0;
    std::uint32_t division = 0;
    if (file == nullptr || !ReadHeader(file, &trackCount, &division)) return false;
    // Every track takes at least its 8-byte chunk header.
    const std::uint64_t position = file->GetLargePosition();
    const std::uint64_t size = file->GetLargeLength();
    // Bounds the allocation below by the file's size: a claimed 65535 tracks need at least 524280
    // bytes still to come.
    if (position > size || std::uint64_t{trackCount} * 8 > size - position) return false;
    std::vector<Track> tracks(trackCount);
    for (Track& track : tracks) {
        if (!ReadTrack(file, &track)) return false;
    }
    music->division = division;
    if (!Merge(tracks, music)) {
        // Drops the buffers already filled, so that a failed merge leaves no partial music.
        music->Clear();
        return false;
    }
    return true;
}
