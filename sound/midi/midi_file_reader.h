// The standard MIDI file reader: the tracks of a file merged by time into stream buffers of
// ready-made stream events, the events of one tick in a fixed order (General MIDI on, then program
// and bank changes, then the other messages, then tempo and channel-volume callback events). The
// file is not trusted: every length is checked against what is there, and a track that breaks off
// (no end-of-track event, a data byte without a running status, an event cut short) ends where it
// breaks.
#pragma once
#include <cstdint>

#include "foundation/object/obj_array.h"
#include "foundation/stream/file_object.h"
#include "foundation/stream/stream_buffer.h"

struct MidiMusicData {
    // Ticks per quarter note.
    std::uint32_t division = 0;
    // Each of at most about 64 KB of stream events.
    VObjArray<VStreamBuffer> buffers;
    // The buffer to continue with when looping: the one that begins at the file's first loop
    // marker (an empty system-exclusive message), else 0.
    std::uint32_t loopBuffer = 0;
    bool loopFound = false;

    void Clear() {
        division = 0;
        buffers.DeleteAll();
        loopBuffer = 0;
        loopFound = false;
    }
};

// Reads the file from its position into the music; false, with the music cleared, when it is not a
// standard MIDI file with a time division in ticks per quarter note, or when it cannot be read.
bool ReadMidiFile(TZKFileObject* file, MidiMusicData* music);
