/*
 * Builds standard MIDI files in memory, loads them with ReadMidiFile and checks the stream buffers
 * that come out. A MidiTrack collects the bytes of one track, MidiFile wraps tracks in a header,
 * Read feeds the result to the reader through a memory file, and Decode turns the filled buffers
 * back into lists of events that can be compared whole. Decode therefore needs a music that Read
 * has filled. The tests go from headers through the order of events and the splitting into buffers
 * to loop markers, broken tracks and elapsed time.
 */
#include <gtest/gtest.h>

#include "sound/midi/midi_file_reader.h"
#include "sound/midi/midi_stream_event.h"
#include "tests/sound/midi_test_support.h"

namespace {

// One stream event in comparable form. delta is the ticks since the event before; a short message
// lies in event with its status in the lowest byte, so 0x00643C90 is 0x90, 60, 100. bytes stays
// empty unless the event is a long one.
struct Decoded {
    std::uint32_t delta;
    std::uint32_t event;
    MidiBytes bytes;
    bool operator==(const Decoded&) const = default;
};

// Lets a failed comparison print the events. std::hex stays in force until std::dec, and the bytes
// go through int because a uint8_t would be printed as a character.
std::ostream& operator<<(std::ostream& out, const Decoded& d) {
    out << "{" << d.delta << ", 0x" << std::hex << d.event << std::dec;
    for (std::uint8_t b : d.bytes) out << " " << int{b};
    return out << "}";
}

// Every buffer's events.
std::vector<std::vector<Decoded>> Decode(MidiMusicData& music) {
    std::vector<std::vector<Decoded>> buffers;
    for (std::int32_t i = 0; i < music.buffers.GetCount(); ++i) {
        const VByteBlock block = music.buffers.GetAt(i)->GetReadBuffer(0);
        std::vector<Decoded> events;
        MidiStreamEvent event;
        for (std::uint32_t at = 0; ReadMidiStreamEvent(block.data, block.length, at, &event);
             at += event.size) {
            MidiBytes bytes;
            // For a long event the parameter is the number of bytes that follow it. They are
            // copied, so the result does not depend on the buffer.
            if (event.IsLong()) bytes.assign(event.bytes, event.bytes + event.Parameters());
            events.push_back({event.delta, event.event, bytes});
        }
        buffers.push_back(events);
    }
    return buffers;
}

bool Read(const MidiBytes& bytes, MidiMusicData* music) {
    VMemoryFile file;
    file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return ReadMidiFile(&file, music);
}

// The parameter of these two occupies the low 24 bits: the tempo in microseconds per quarter note,
// or the whole volume message carried by an event that plays nothing itself. The callback flag is
// part of the expected value.
constexpr std::uint32_t kTempoEvent = kMidiEventTempo | kMidiEventCallback;
constexpr std::uint32_t kVolumeEvent = kMidiEventNop | kMidiEventCallback;

MidiTrack NoteTrack() {
    return MidiTrack().Event(0, {0x90, 60, 100}).Event(10, {0x80, 60, 0}).End();
}

}  // namespace

TEST(MidiFileReader, AcceptsTheHeadersItCanPlayAndRefusesTheRest) {
    // The filler cannot be mistaken for a header tag, so the reader has to find the real header at
    // byte 128.
    MidiBytes prefixed(128, 0xAB);
    const MidiBytes plain = MidiFile(1, 96, {NoteTrack()});
    prefixed.insert(prefixed.end(), plain.begin(), plain.end());
    MidiBytes longHeader = plain;
    // Bytes 4 to 7 hold the header's length, high byte first; this makes the usual 6 a 7.
    longHeader[7] = 7;
    MidiBytes alienChunk = plain;
    // The first track's tag starts at byte 14, behind 8 bytes of chunk head and 6 of header.
    alienChunk[14] = 'X';
    MidiBytes beyondFile = plain;
    beyondFile[21] = 0x7F;  // the track's length: far more than the file holds
    struct Case {
        const char* what;
        MidiBytes file;
        bool loads;
    };
    // A count of 3 with one track present is accepted in format 0 and refused in format 1. The set
    // top bit of 0xE728 marks SMPTE time, and the cut header ends after 10 of its 14 bytes.
    const Case cases[] = {
        {"a plain file", plain, true},
        {"128 bytes before the header", prefixed, true},
        {"format 0 reads one track whatever the count", MidiFile(0, 96, {NoteTrack()}, 3), true},
        {"format 1 with fewer tracks than counted", MidiFile(1, 96, {NoteTrack()}, 3), false},
        {"a time division of 0", MidiFile(1, 0, {NoteTrack()}), false},
        {"SMPTE time", MidiFile(1, 0xE728, {NoteTrack()}), false},
        {"a header of another length", longHeader, false},
        {"a chunk that is not a track", alienChunk, false},
        {"a track longer than the file", beyondFile, false},
        {"a cut header", MidiBytes(plain.begin(), plain.begin() + 10), false},
        {"no header at all", MidiBytes(200, 0), false},
        {"an empty file", MidiBytes(), false},
        {"a track count that the file cannot hold", MidiFile(1, 96, {}, 0xFFFF), false},
    };
    for (const Case& c : cases) {
        MidiMusicData music;
        EXPECT_EQ(Read(c.file, &music), c.loads) << c.what;
        EXPECT_EQ(music.buffers.GetCount() > 0, c.loads) << c.what << ": nothing loaded after a failure";
        if (c.loads) {
            EXPECT_EQ(music.division, 96u) << c.what;
        }
    }
}

// Two tracks meet at tick 10: General MIDI on comes first, then program and bank changes, then the
// other messages, then tempo and channel-volume events; the tick carries its delta once.
TEST(MidiFileReader, MergesTracksAndOrdersEachTick) {
    const MidiTrack first = MidiTrack()
                                .Event(10, {0x90, 60, 100})
                                .Event(0, {0xB0, 7, 90})
                                .Event(0, {0xB0, 32, 1})
                                .Tempo(0, 400000)
                                .Event(5, {0x80, 60, 0})
                                .End();
    const MidiTrack second = MidiTrack()
                                 .Event(10, {0xC0, 5})
                                 .Event(0, {0x91, 64, 90})
                                 .Exclusive(0, 0xF0, {0x7E, 0x7F, 0x09, 0x01, 0xF7})
                                 .Exclusive(0, 0xF0, {0x43, 0x10, 0xF7})
                                 .End();
    MidiMusicData music;
    ASSERT_TRUE(Read(MidiFile(1, 96, {first, second}), &music));
    // General MIDI on moves to the front although it comes from the second track, and takes over
    // the delta of 10. Within the other groups the first track goes before the second. A long
    // event's length includes the 0xF0, hence 1 + 5 = 6 and 1 + 3 = 4. The note-off at tick 15
    // carries the remaining 5.
    const std::vector<std::vector<Decoded>> expected = {{
        {10, kMidiEventLong | 6, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
        {0, 0x000120B0, {}},
        {0, 0x000005C0, {}},
        {0, 0x00643C90, {}},
        {0, 0x005A4091, {}},
        {0, kMidiEventLong | 4, {0xF0, 0x43, 0x10, 0xF7}},
        {0, kVolumeEvent | 0x005A07B0, {}},
        {0, kTempoEvent | 400000, {}},
        {5, 0x00003C80, {}},
    }};
    EXPECT_EQ(Decode(music), expected);
    EXPECT_FALSE(music.loopFound);
    // A marker at the very start gives buffer 0 as well, so loopFound is what tells the two apart.
    EXPECT_EQ(music.loopBuffer, 0u);
}

TEST(MidiFileReader, ClosesABufferRightAfterTheEventThatPassesTheLimit) {
    // 5419 events of 12 bytes come to 65028 bytes, the first count past 65023.
    MidiTrack track;
    // 5418 events make 65016 bytes, still within the limit, so the 5419th closes the buffer. Six
    // notes remain: three of tick 0, then three that come 1 tick apart, which puts the first delta
    // of 1 at index 3.
    for (int i = 0; i < 5425; ++i) track.Event(i < 5422 ? 0 : 1, {0x90, 60, 1});
    track.End();
    MidiMusicData music;
    ASSERT_TRUE(Read(MidiFile(0, 96, {track}), &music));
    const auto buffers = Decode(music);
    ASSERT_EQ(buffers.size(), 2u);
    EXPECT_EQ(buffers[0].size(), 5419u);
    EXPECT_EQ(music.buffers.GetAt(0)->GetLength(), 5419u * 12);
    // The rest of the tick and the later ticks go on in the next buffer.
    ASSERT_EQ(buffers[1].size(), 6u);
    EXPECT_EQ(buffers[1][0].delta, 0u);
    EXPECT_EQ(buffers[1][3].delta, 1u);
}

TEST(MidiFileReader, AnEmptyExclusiveMessageBeginsTheLoopBuffer) {
    struct Case {
        const char* what;
        MidiTrack track;
        bool found;
        std::uint32_t loopBuffer;
        std::size_t buffers;
    };
    // In the first case the note 61 stands before its marker in the track but shares its tick, so
    // it opens the loop buffer; the second marker starts no further buffer. In the last case
    // loopBuffer equals the number of buffers, so it must be checked against the count before use.
    const Case cases[] = {
        {"a marker in the middle",
         MidiTrack()
             .Event(0, {0x90, 60, 1})
             .Event(10, {0x90, 61, 1})
             .Exclusive(0, 0xF0, {})
             .Event(10, {0x90, 62, 1})
             .Exclusive(0, 0xF7, {})
             .End(),
         true, 1, 2},
        {"a marker of one byte 0xF7 at the start",
         MidiTrack().Exclusive(0, 0xF7, {0xF7}).Event(0, {0x90, 60, 1}).End(), true, 0, 1},
        {"no marker", NoteTrack(), false, 0, 1},
        {"a marker with nothing after it", MidiTrack().Event(0, {0x90, 60, 1}).Exclusive(10, 0xF0, {}).End(),
         true, 1, 1},
    };
    for (const Case& c : cases) {
        MidiMusicData music;
        ASSERT_TRUE(Read(MidiFile(0, 96, {c.track}), &music)) << c.what;
        EXPECT_EQ(music.loopFound, c.found) << c.what;
        EXPECT_EQ(music.loopBuffer, c.loopBuffer) << c.what;
        EXPECT_EQ(static_cast<std::size_t>(music.buffers.GetCount()), c.buffers) << c.what;
    }
    MidiMusicData music;
    ASSERT_TRUE(Read(MidiFile(0, 96, {cases[0].track}), &music));
    // The loop begins with the events at the marker's tick, which keep their delta.
    EXPECT_EQ(Decode(music)[1].front(), (Decoded{10, 0x00013D90, {}}));
}

// A broken track ends where it breaks; the events before the break stay, the other tracks go on.
TEST(MidiFileReader, ABrokenTrackEndsWhereItBreaks) {
    const MidiTrack other = MidiTrack().Event(0, {0x91, 70, 1}).Event(50, {0x81, 70, 0}).End();
    struct Case {
        const char* what;
        MidiTrack broken;
        bool noteBeforeBreak = true;
    };
    // In the second case the break comes first, and the valid note behind it is lost with the rest
    // of the track. The lengths 0x40 and 0x20 reach past the track's end, and four bytes of 0x81
    // each announce another one, making the delta five bytes long.
    const Case cases[] = {
        {"no end-of-track event", MidiTrack().Event(0, {0x90, 60, 1})},
        {"a data byte without a running status", MidiTrack().Raw({0x00, 0x3C, 0x01}).Event(0, {0x90, 60, 1}),
         false},
        {"a meta event longer than the track",
         MidiTrack().Event(0, {0x90, 60, 1}).Raw({0x05, 0xFF, 0x01, 0x40})},
        {"an exclusive message longer than the track",
         MidiTrack().Event(0, {0x90, 60, 1}).Raw({0x05, 0xF0, 0x20, 0x01})},
        {"a delta of more than four bytes",
         MidiTrack().Event(0, {0x90, 60, 1}).Raw({0x81, 0x81, 0x81, 0x81, 0x01})},
        {"a message cut short", MidiTrack().Event(0, {0x90, 60, 1}).Raw({0x05, 0x90, 0x3C})},
    };
    for (const Case& c : cases) {
        MidiMusicData music;
        ASSERT_TRUE(Read(MidiFile(1, 96, {c.broken, other}), &music)) << c.what;
        std::vector<Decoded> expected = {{0, 0x00014691, {}}, {50, 0x00004681, {}}};
        if (c.noteBeforeBreak) expected.insert(expected.begin(), {0, 0x00013C90, {}});
        EXPECT_EQ(Decode(music), std::vector<std::vector<Decoded>>{expected}) << c.what;
    }
}

TEST(MidiFileReader, RunningStatusAndTheTimeOfTicksWithoutEvents) {
    // A text event alone at tick 50 gives no stream event; its time is not lost.
    const MidiTrack track = MidiTrack()
                                .Event(0, {0x90, 60, 100})
                                .Event(0, {61, 100})
                                .Event(50, {0xFF, 0x01, 0x02, 'h', 'i'})
                                .Event(50, {62, 100})
                                .Event(0, {0xF1})
                                .End();
    MidiMusicData music;
    ASSERT_TRUE(Read(MidiFile(0, 96, {track}), &music));
    // The running status 0x90 still holds after the text event, and the note 62 gets 50 + 50 = 100
    // ticks. 0xF1 goes through as a status byte without data.
    const std::vector<std::vector<Decoded>> expected = {{
        {0, 0x00643C90, {}},
        {0, 0x00643D90, {}},
        {100, 0x00643E90, {}},
        {0, 0x000000F1, {}},
    }};
    EXPECT_EQ(Decode(music), expected);
}
