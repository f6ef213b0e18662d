// MIDI music played in a memory-mode mixer into a recording synthesiser: when each message reaches
// the synthesiser, in output frames at 44100 Hz.
#include <gtest/gtest.h>

#include "platform/audio_output.h"
#include "platform/clock.h"
#include "sound/midi/midi_messages.h"
#include "tests/sound/midi_test_support.h"
#include "tests/sound/test_source.h"

namespace {

// A message as the synthesiser received it, with the number of the output frame at which it
// arrived.
struct Timed {
    std::uint64_t frame;
    MidiBytes bytes;
    bool operator==(const Timed&) const = default;
};

// Prints a message when a comparison fails; the bytes are shown as decimal numbers, as the tables
// mostly write them.
std::ostream& operator<<(std::ostream& out, const Timed& t) {
    out << "{" << t.frame << ":";
    for (std::uint8_t b : t.bytes) out << " " << int{b};
    return out << "}";
}

// Advance counts in output frames, so one second is the sample rate.
constexpr std::uint32_t kSecond = kMidiTestRate;

}  // namespace

class MidiMusicTiming : public RecordedMidi {
protected:
    // Copies at most count messages from the start. Looping music never runs out of them, so a
    // test asks for as many as it expects; asking for one more also shows that nothing follows.
    std::vector<Timed> Timeline(std::size_t count) const {
        std::vector<Timed> out;
        for (const auto& message : synth->messages) {
            if (out.size() == count) break;
            out.push_back({message.frame, message.bytes});
        }
        return out;
    }
};

TEST_F(MidiMusicTiming, TicksBecomeFramesAtTheTempoOfTheirTime) {
    struct Case {
        const char* what;
        MidiTrack track;
        std::vector<Timed> expected;
    };
    // At the default tempo of 500000 microseconds a quarter note, 96 ticks here, takes 22050
    // frames. At 250000 it takes 11025, hence 33075, and after the tempo of 0 it is 22050 again,
    // hence 55125. In the second case adding a rounded 229 per tick would reach 687 at the third
    // note instead of 689.
    const Case cases[] = {
        {"tempo changes, and a tempo of 0 counts as the default",
         MidiTrack()
             .Event(0, {0x90, 60, 100})
             .Event(96, {0x80, 60, 0})
             .Tempo(0, 250000)
             .Event(96, {0x90, 62, 100})
             .Tempo(0, 0)
             .Event(96, {0x80, 62, 0})
             .End(),
         {{0, {0x90, 60, 100}}, {22050, {0x80, 60, 0}}, {33075, {0x90, 62, 100}}, {55125, {0x80, 62, 0}}}},
        {"parts of a frame add up instead of being lost at each event",
         MidiTrack()
             .Tempo(0, 500001)
             .Event(1, {0x90, 60, 1})
             .Event(1, {0x90, 61, 1})
             .Event(1, {0x90, 62, 1})
             .Event(93, {0x90, 63, 1})
             .End(),
         // k ticks: floor(k × 44100 × 500001 / 96,000,000) frames.
         {{229, {0x90, 60, 1}}, {459, {0x90, 61, 1}}, {689, {0x90, 62, 1}}, {22050, {0x90, 63, 1}}}},
    };
    for (const Case& c : cases) {
        // A new music for each case carries over no tempo or position from the one before.
        music = std::make_unique<VMidiMusic>(&mixer);
        Load(MidiFile(0, 96, {c.track}));
        ASSERT_EQ(music->Play(false), nullptr) << c.what;
        // Two seconds are 88200 frames, well past the last message at 55125, so the music must
        // have ended by itself.
        Advance(2 * kSecond);
        EXPECT_EQ(Timeline(c.expected.size() + 1), c.expected) << c.what;
        EXPECT_EQ(music->WaitForEnd(0), 0) << c.what;
        EXPECT_FALSE(music->IsPlaying()) << c.what;
    }
}

TEST_F(MidiMusicTiming, TheMusicEndsWhenItsLastBlockHasPlayed) {
    Load(MidiFile(0, 96, {MidiTrack().Event(0, {0x90, 60, 1}).Event(192, {0x80, 60, 0}).End()}));
    EXPECT_EQ(music->WaitForEnd(0), 0) << "nothing plays yet";
    ASSERT_EQ(music->Play(false), nullptr);
    Advance(kSecond / 2);
    // A result other than 0 means that the music still plays; half of its second is over.
    EXPECT_EQ(music->WaitForEnd(0), 4);
    EXPECT_TRUE(music->IsPlaying());
    // A second of music and the mixer's half buffers.
    Advance(kSecond / 2 + 3 * mixer.GetHalfLength());
    EXPECT_EQ(music->WaitForEnd(0), 0);
    EXPECT_FALSE(music->IsPlaying());
    // The synthesiser rendered exactly the length of the music, although the mixer ran on for
    // three half buffers. The channel then leaves the mixer without a call to Stop.
    EXPECT_EQ(synth->rendered, kSecond);
    EXPECT_EQ(mixer.FindChannel(music.get()), nullptr);
}

// Loops go back to the buffer that begins at the loop marker, else to the start; a loop that would
// take no time ends the music.
TEST_F(MidiMusicTiming, LoopsFromTheLoopMarker) {
    struct Case {
        const char* what;
        MidiTrack track;
        std::vector<Timed> expected;  // empty: the music ends
    };
    // The loop buffer starts with its delta of 96 ticks, so the note 61 returns at 44100 + 22050 =
    // 66150. Without a marker the first note has a delta of 0 and returns in the same frame as the
    // last one, 22050. In the last case everything happens at tick 0 and the 96 given to End adds
    // no time, so repeating it would never move on.
    const Case cases[] = {
        {"from the marker",
         MidiTrack()
             .Event(0, {0x90, 60, 1})
             .Exclusive(96, 0xF0, {})
             .Event(0, {0x90, 61, 1})
             .Event(96, {0x90, 62, 1})
             .End(),
         {{0, {0x90, 60, 1}},
          {22050, {0x90, 61, 1}},
          {44100, {0x90, 62, 1}},
          {66150, {0x90, 61, 1}},
          {88200, {0x90, 62, 1}}}},
        {"from the start without a marker",
         MidiTrack().Event(0, {0x90, 60, 1}).Event(96, {0x90, 61, 1}).End(),
         {{0, {0x90, 60, 1}}, {22050, {0x90, 61, 1}}, {22050, {0x90, 60, 1}}, {44100, {0x90, 61, 1}}}},
        {"a marker with nothing after it",
         MidiTrack().Event(0, {0x90, 60, 1}).Exclusive(96, 0xF0, {}).End(),
         {}},
        {"a loop of no time",
         MidiTrack().Event(0, {0x90, 60, 1}).Exclusive(0, 0xF0, {}).Event(0, {0x90, 61, 1}).End(96),
         {}},
    };
    for (const Case& c : cases) {
        music = std::make_unique<VMidiMusic>(&mixer);
        Load(MidiFile(0, 96, {c.track}));
        ASSERT_EQ(music->Play(true), nullptr) << c.what;
        // Three seconds are 132300 frames, enough for the last expected message at 88200 and for
        // the other cases to end.
        Advance(3 * kSecond);
        if (c.expected.empty()) {
            EXPECT_EQ(music->WaitForEnd(0), 0) << c.what;
        } else {
            EXPECT_EQ(Timeline(c.expected.size()), c.expected) << c.what;
            EXPECT_TRUE(music->IsPlaying()) << c.what;
        }
    }
}

// Channel volumes reach the synthesiser as volume × master / 0xFFFF, sent only when that changes.
TEST_F(MidiMusicTiming, ChannelVolumesAreScaledByTheMasterVolume) {
    Load(MidiFile(0, 96,
                  {MidiTrack()
                       .Event(0, {0xB0, 7, 127})
                       .Event(0, {0x90, 60, 1})
                       .Event(96, {0xB0, 7, 127})
                       .Event(0, {0xB1, 7, 64})
                       .End()}));
    // Setting the volume sends to all 16 channels at once, even before Play. A channel that has
    // had no volume message counts as 100: 100 × 0x8000 / 0xFFFF is just over 50 and is cut to 50.
    ASSERT_EQ(music->SetMasterVolume(0x8000), nullptr);
    EXPECT_EQ(music->GetMasterVolume(), 0x8000u);
    ASSERT_EQ(synth->messages.size(), 16u);
    for (std::uint8_t c = 0; c < 16; ++c) {
        EXPECT_EQ(synth->messages[c].bytes, (MidiBytes{static_cast<std::uint8_t>(0xB0 | c), 7, 50}))
            << "100 at 0x8000 sends 50";
    }
    synth->messages.clear();
    ASSERT_EQ(music->Play(false), nullptr);
    Advance(kSecond);
    // The note comes first although the track has the volume before it, because the reader puts
    // volume events at the end of their tick. 127 becomes 63 and 64 becomes 32, both rounded down.
    const std::vector<Timed> played = {
        {0, {0x90, 60, 1}},
        {0, {0xB0, 7, 63}},
        {22050, {0xB1, 7, 32}},
    };
    EXPECT_EQ(Timeline(4), played) << "the same value again on channel 0 is not sent";
    synth->messages.clear();
    // Values above 0xFFFF are limited to it. At full volume the channels get back their own
    // values, 127 and 64 from the track and 100 elsewhere, so these outlast the end of the music.
    ASSERT_EQ(music->SetMasterVolume(0x1FFFF), nullptr);
    EXPECT_EQ(music->GetMasterVolume(), 0xFFFFu);
    ASSERT_EQ(synth->messages.size(), 16u);
    EXPECT_EQ(synth->messages[0].bytes, (MidiBytes{0xB0, 7, 127}));
    EXPECT_EQ(synth->messages[1].bytes, (MidiBytes{0xB1, 7, 64}));
    EXPECT_EQ(synth->messages[2].bytes, (MidiBytes{0xB2, 7, 100}));
}

TEST_F(MidiMusicTiming, StopTakesTheMusicOutOfTheMixerAndSilencesEveryChannel) {
    // 960 ticks are five seconds, so the music is still in its first note when it is stopped.
    Load(MidiFile(0, 96, {MidiTrack().Event(0, {0x90, 60, 1}).Event(960, {0x80, 60, 0}).End()}));
    ASSERT_EQ(music->Play(false), nullptr);
    Advance(kSecond / 4);
    synth->messages.clear();
    ASSERT_EQ(music->Stop(), nullptr);
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_EQ(music->WaitForEnd(0), 0);
    EXPECT_EQ(mixer.FindChannel(music.get()), nullptr);
    // Stop sends controller 123, all notes off, once to each of the 16 channels and nothing else.
    ASSERT_EQ(synth->messages.size(), 16u);
    for (std::uint8_t c = 0; c < 16; ++c)
        EXPECT_EQ(synth->messages[c].bytes, (MidiBytes{static_cast<std::uint8_t>(0xB0 | c), 123, 0}));
    const std::uint64_t rendered = synth->rendered;
    Advance(kSecond);
    // The count stands still because the mixer no longer asks the music for sound.
    EXPECT_EQ(synth->rendered, rendered);
    // It plays again from the start.
    synth->messages.clear();
    ASSERT_EQ(music->Play(false), nullptr);
    Advance(kSecond / 4);
    ASSERT_FALSE(synth->messages.empty());
    EXPECT_EQ(synth->messages[0].bytes, (MidiBytes{0x90, 60, 1}));
}

TEST_F(MidiMusicTiming, PauseHoldsTheMusicWhereItIs) {
    Load(MidiFile(0, 96, {MidiTrack().Event(0, {0x90, 60, 1}).Event(960, {0x80, 60, 0}).End()}));
    EXPECT_STREQ(music->Pause(), kMessageMidiNotPlaying);
    EXPECT_STREQ(music->Restart(), kMessageMidiNotPlaying);
    ASSERT_EQ(music->Play(false), nullptr);
    Advance(kSecond / 4);
    ASSERT_EQ(music->Pause(), nullptr);
    // A second Pause succeeds and changes nothing; the single Restart below is enough to go on.
    ASSERT_EQ(music->Pause(), nullptr);
    const std::uint64_t rendered = synth->rendered;
    Advance(kSecond);
    EXPECT_EQ(synth->rendered, rendered);
    // Paused music still counts as playing, although it renders no frames.
    EXPECT_TRUE(music->IsPlaying());
    ASSERT_EQ(music->Restart(), nullptr);
    Advance(kSecond / 4);
    EXPECT_GT(synth->rendered, rendered);
}

TEST_F(MidiMusicTiming, RequestsItCannotServeGiveTheirMessage) {
    EXPECT_STREQ(music->Play(false), kMessageMidiNoData);
    // The time division of 0 makes the reader refuse the file, and the music stays without data,
    // so the next Play fails like the first.
    EXPECT_STREQ(LoadMidiBytes(*music, MidiFile(1, 0, {MidiTrack().End()})), kMessageMidiLoadFailed);
    EXPECT_FALSE(music->IsLoaded());
    EXPECT_STREQ(music->Play(false), kMessageMidiNoData);
    EXPECT_EQ(music->SendShortMessage(0x00643C90), nullptr) << "nothing is done without a synthesiser";
    Load(MidiFile(0, 96, {MidiTrack().Event(0, {0x90, 60, 1}).End()}));
    // Channels run from 0 to 15, so 16 is the first that does not exist.
    EXPECT_STREQ(music->ApplyChannelVolume(16, 0xFFFF), kMessageMidiChannelVolumeFailed);
    EXPECT_STREQ(music->SendLongMessage(nullptr, 0), kMessageMidiLongMessageFailed);
    // The lowest byte must be a status of at least 0x80; here it is 0x3C. The valid call below
    // sends its bytes from the lowest up: 0x90, 60, 100.
    EXPECT_STREQ(music->SendShortMessage(0x00643C), kMessageMidiShortMessageFailed) << "no status byte";
    const std::uint8_t reset[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    EXPECT_EQ(music->SendLongMessage(reset, sizeof reset), nullptr);
    EXPECT_EQ(music->SendShortMessage(0x00643C90), nullptr);
    // The refused requests sent nothing, so just the two valid messages arrived.
    ASSERT_EQ(synth->messages.size(), 2u);
    EXPECT_EQ(synth->messages[0].bytes, MidiBytes(std::begin(reset), std::end(reset)));
    EXPECT_EQ(synth->messages[1].bytes, (MidiBytes{0x90, 60, 100}));
    // A closed mixer has nothing to play into.
    mixer.Close();
    VMidiMusic closed(&mixer);
    // Loading does not need an open mixer; the failure comes with Play.
    ASSERT_EQ(LoadMidiBytes(closed, MidiFile(0, 96, {MidiTrack().Event(0, {0x90, 60, 1}).End()})), nullptr);
    EXPECT_STREQ(closed.Play(false), kMessageMidiOpenFailed);
}

// The music on the mixing thread of a mixer on the null output, as the virtual clock runs.
class MidiOnTheMixingThread : public ::testing::Test {
protected:
    // The virtual clock and the null output are chosen before the mixer opens, so that its thread
    // runs on them from the start.
    void SetUp() override {
        platform::UseVirtualClock(5000);
        platform::UseNullAudioOutput(true, nullptr);
        ASSERT_EQ(mixer.OpenWaveOut(50, 33, kMidiTestRate, 2, 16), nullptr);
    }
    // The music goes first, while the mixer it points to is still open. The real clock and device
    // come back once the mixer is closed.
    void TearDown() override {
        music.reset();
        mixer.Close();
        platform::UseAudioDevice();
        platform::UseRealClock();
    }
    void Load(const MidiBytes& file) {
        ASSERT_EQ(LoadMidiBytes(*music, file), nullptr);
        auto recording = std::make_unique<platform::RecordingSynthesizer>();
        // The pointer is taken before the move, which empties the unique_ptr. The music owns the
        // synthesiser from then on, so synth is valid no longer than the music keeps it.
        synth = recording.get();
        ASSERT_EQ(music->OpenStreamOn(std::move(recording)), nullptr);
    }

    // Declared before the music, and so destroyed after it.
    VWaveMixingServer mixer;
    std::unique_ptr<VMidiMusic> music = std::make_unique<VMidiMusic>(&mixer);
    platform::RecordingSynthesizer* synth = nullptr;
};

TEST_F(MidiOnTheMixingThread, EndsOnlyOnceItsLengthHasPlayed) {
    // One second: 192 ticks at 120 beats a minute.
    Load(MidiFile(0, 96, {MidiTrack().Event(0, {0x90, 60, 1}).Event(192, {0x80, 60, 0}).End()}));
    const std::uint32_t start = platform::GetTickCount();
    ASSERT_EQ(music->Play(false), nullptr);
    ASSERT_TRUE(RunVirtualClockUntil([&] { return music->WaitForEnd(0) == 0; }, 5000));
    // Ending early would give less than 1000 milliseconds. The unsigned difference stays right
    // even if the tick count wraps.
    EXPECT_GE(platform::GetTickCount() - start, 1000u);
    EXPECT_FALSE(music->IsPlaying());
}

TEST_F(MidiOnTheMixingThread, StopReturnsWithTheMusicOutOfTheMix) {
    Load(MidiFile(0, 96, {MidiTrack().Event(0, {0x90, 60, 1}).Event(96, {0x80, 60, 0}).End()}));
    ASSERT_EQ(music->Play(true), nullptr);
    // One pass of the loop is 96 ticks or 22050 frames, so more than a second rendered means that
    // it has gone round twice. The mixing thread changes the count, hence the lock around each
    // read.
    ASSERT_TRUE(
        RunVirtualClockUntil([&] { return UnderLock(mixer, [&] { return synth->rendered > kSecond; }); }));
    ASSERT_EQ(music->Stop(), nullptr);
    EXPECT_EQ(music->WaitForEnd(0), 0);
    EXPECT_EQ(mixer.FindChannel(music.get()), nullptr);
    mixer.Lock();
    const std::uint64_t rendered = synth->rendered;
    mixer.Unlock();
    // The clock moves on 200 steps; had the music stayed in the mix, the count would have grown by
    // the end.
    for (int i = 0; i < 200; ++i) {
        platform::AdvanceVirtualClock(1);
        platform::Sleep(1);
    }
    EXPECT_TRUE(UnderLock(mixer, [&] { return synth->rendered == rendered; }));
}
