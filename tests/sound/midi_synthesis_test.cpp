// MIDI music rendered by the General MIDI synthesiser into a memory-mode mixer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/audio_output.h"
#include "platform/clock.h"
#include "sound/midi/midi_messages.h"
#include "tests/sound/midi_test_support.h"
#include "tests/sound/test_source.h"
#include "tests/support/fnv1a.h"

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

// Eight channels for two seconds: General MIDI on, chords, a bass line with pitch bend, a string pad
// and drums, with reverb and chorus sent from several channels.
MidiBytes Ensemble() {
    std::vector<MidiTrack> tracks;
    tracks.push_back(
        MidiTrack().Exclusive(0, 0xF0, {0x7E, 0x7F, 0x09, 0x01, 0xF7}).Tempo(0, 400000).End(384));
    const std::uint8_t programs[8] = {0, 33, 48, 73, 24, 61, 11, 0};
    for (std::uint8_t channel = 0; channel < 8; ++channel) {
        const std::uint8_t c = channel == 7 ? 9 : channel;
        MidiTrack track;
        track.Event(0, {static_cast<std::uint8_t>(0xC0 | c), programs[channel]})
            .Event(0, {static_cast<std::uint8_t>(0xB0 | c), 91, static_cast<std::uint8_t>(channel * 16)})
            .Event(0,
                   {static_cast<std::uint8_t>(0xB0 | c), 93, static_cast<std::uint8_t>(112 - channel * 16)})
            .Event(0, {static_cast<std::uint8_t>(0xB0 | c), 10, static_cast<std::uint8_t>(channel * 18)});
        for (std::uint32_t step = 0; step < 8; ++step) {
            const auto note =
                static_cast<std::uint8_t>(c == 9 ? 36 + (step % 3) * 3 : 40 + channel * 5 + step % 5);
            track.Event(step == 0 ? 0 : 8, {static_cast<std::uint8_t>(0x90 | c), note, 100})
                .Event(0, {static_cast<std::uint8_t>(0x90 | c), static_cast<std::uint8_t>(note + 4), 80});
            if (channel == 1) track.Event(20, {0xE1, 0, static_cast<std::uint8_t>(48 + step * 4)});
            track.Event(channel == 1 ? 20 : 40, {static_cast<std::uint8_t>(0x80 | c), note, 0})
                .Event(0, {static_cast<std::uint8_t>(0x80 | c), static_cast<std::uint8_t>(note + 4), 0});
        }
        tracks.push_back(track.End());
    }
    return MidiFile(1, 96, tracks);
}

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

// What the synthesiser renders, pinned by the hash of the mix: a change of how the music is
// rendered, sequenced or mixed must keep every sample, whatever the number of threads that render
// the voices.
TEST_F(MidiSynthesis, RendersTheSameSamples) {
    struct Case {
        const char* what;
        MidiBytes file;
        bool loop;
        std::uint32_t masterVolume;
        std::uint32_t halves;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {"a piano note", HalfSecondNote(), false, VMidiMusic::kMaxVolume, 16, 7030680570420419429ull},
        {"eight channels with effects", Ensemble(), false, VMidiMusic::kMaxVolume, 90,
         10905408403175998175ull},
        {"the ensemble looping at half volume", Ensemble(), true, 0x8000, 100, 4576951253201051596ull},
    };
    for (const std::uint32_t threads : {1u, 2u, 4u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " on " << threads << " threads");
            ASSERT_EQ(mixer.OpenMemoryStream(&sink, 50, 33, kMidiTestRate, 2, 16), nullptr);
            sink.RemoveAll();
            VMidiMusic music(&mixer);
            ASSERT_EQ(LoadMidiBytes(music, c.file), nullptr);
            ASSERT_EQ(music.OpenStreamOn(platform::OpenSynthesizer(platform::ChooseSoundFont(nullptr),
                                                                   kMidiTestRate, threads)),
                      nullptr);
            ASSERT_EQ(music.SetMasterVolume(c.masterVolume), nullptr);
            ASSERT_EQ(music.Play(c.loop), nullptr);
            mixer.AdvanceMemoryStream(c.halves * mixer.GetHalfLength());
            music.Stop();
            const VByteBlock mixed = sink.GetReadBuffer(0);
            EXPECT_EQ(Fnv1a(mixed.data, mixed.length), c.hash);
        }
    }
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

// The synthesiser's voice threads work inside the mixing thread's render while the script's thread
// changes the volume, sends messages, stops and closes the synthesiser.
class MidiSynthesisOnTheMixingThread : public ::testing::Test {
protected:
    void SetUp() override {
        platform::UseVirtualClock(5000);
        platform::UseNullAudioOutput(true, &played);
        ASSERT_EQ(mixer.OpenWaveOut(50, 33, kMidiTestRate, 2, 16), nullptr);
    }
    void TearDown() override {
        music.reset();
        mixer.Close();
        platform::UseAudioDevice();
        platform::UseRealClock();
    }
    static void Run(int milliseconds) {
        for (int i = 0; i < milliseconds; ++i) {
            platform::AdvanceVirtualClock(1);
            platform::Sleep(1);
        }
    }

    std::vector<std::uint8_t> played;
    VWaveMixingServer mixer;
    std::unique_ptr<VMidiMusic> music = std::make_unique<VMidiMusic>(&mixer);
};

TEST_F(MidiSynthesisOnTheMixingThread, TheScriptControlsTheMusicWhileVoiceThreadsRender) {
    ASSERT_EQ(LoadMidiBytes(*music, Ensemble()), nullptr);
    ASSERT_EQ(
        music->OpenStreamOn(platform::OpenSynthesizer(platform::ChooseSoundFont(nullptr), kMidiTestRate, 4)),
        nullptr);
    ASSERT_EQ(music->Play(true), nullptr);
    for (std::uint32_t volume : {0x4000u, 0xFFFFu}) {
        Run(500);
        ASSERT_EQ(music->SetMasterVolume(volume), nullptr);
        ASSERT_EQ(music->SendShortMessage(0x5000E2), nullptr);
    }
    ASSERT_EQ(music->Stop(), nullptr);
    EXPECT_EQ(mixer.FindChannel(music.get()), nullptr);
    EXPECT_FALSE(music->IsPlaying());
    ASSERT_EQ(music->CloseStream(), nullptr);
    Run(100);
    mixer.Close();
    // The capture is complete once the output has closed.
    const auto* samples = reinterpret_cast<const std::int16_t*>(played.data());
    EXPECT_TRUE(std::any_of(samples, samples + played.size() / 2, [](std::int16_t s) {
        return std::abs(s) > 1000;
    })) << "the music is heard";
}
