// MIDI music rendered by the General MIDI synthesiser into a memory-mode mixer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "sound/midi/midi_messages.h"
#include "tests/sound/midi_test_support.h"

// FluidSynth loads a soundfont's samples on OpenMP threads; the thread sanitizer cannot see that
// runtime's own synchronisation, so what it reports inside it is not a race of ours.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libgomp.so.1\ncalled_from_lib:libgomp.so.1\n";
}

namespace {

class MidiSynthesis : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(mixer.OpenMemoryStream(&sink, 50, 33, kMidiTestRate, 2, 16), nullptr); }

    VStreamBuffer sink;
    VWaveMixingServer mixer;
};

// Half a second of a piano note: 96 ticks at 120 beats a minute.
MidiBytes HalfSecondNote() {
    return MidiFile(
        0, 96, {MidiTrack().Event(0, {0xC0, 0}).Event(0, {0x90, 60, 110}).Event(96, {0x80, 60, 0}).End()});
}

}  // namespace

TEST_F(MidiSynthesis, RendersMusicIntoTheMixForExactlyItsLength) {
    VMidiMusic music(&mixer);
    ASSERT_TRUE(music.IsMidiStreamAvailable()) << "the General MIDI soundfont is needed (timgm6mb-soundfont)";
    ASSERT_EQ(LoadMidiBytes(music, HalfSecondNote()), nullptr);
    ASSERT_EQ(music.Play(false), nullptr);
    const std::uint32_t halves = 12;
    mixer.AdvanceMemoryStream(halves * mixer.GetHalfLength());
    EXPECT_EQ(music.WaitForEnd(0), 0);
    ASSERT_EQ(sink.GetLength(), halves * mixer.GetHalfLength() * 4);
    const VByteBlock mix = sink.GetReadBuffer(0);
    const auto* samples = reinterpret_cast<const std::int16_t*>(mix.data);
    const std::uint32_t length = kMidiTestRate / 2;
    int loudest = 0;
    std::uint32_t lastSound = 0;
    for (std::uint32_t i = 0; i < mix.length / 2; ++i) {
        if (samples[i] == 0) continue;
        lastSound = i / 2;
        loudest = std::max(loudest, std::abs(int{samples[i]}));
    }
    EXPECT_GT(loudest, 1000) << "the note is heard";
    // The music starts at the first frame (memory mode plays where the sink has got to) and ends
    // with its last tick; the note sounds until then.
    EXPECT_LT(lastSound, length);
    EXPECT_GE(lastSound, length - 64);
}

TEST_F(MidiSynthesis, WithoutASoundfontMidiIsUnavailable) {
    const std::string junk = ::testing::TempDir() + "not_a_soundfont.sf2";
    std::ofstream(junk) << "RIFF, but nothing more";
    for (const std::string& soundFont : {std::string("/nonexistent/missing.sf2"), junk}) {
        VMidiMusic music(&mixer, soundFont.c_str());
        EXPECT_FALSE(music.IsMidiStreamAvailable()) << soundFont;
        ASSERT_EQ(LoadMidiBytes(music, HalfSecondNote()), nullptr);
        EXPECT_STREQ(music.OpenStream(), kMessageMidiOpenFailed) << soundFont;
        EXPECT_STREQ(music.Play(false), kMessageMidiOpenFailed) << soundFont;
        EXPECT_FALSE(music.IsPlaying());
    }
}
