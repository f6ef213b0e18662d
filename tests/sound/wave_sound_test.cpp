/*
 * Plays wave sounds through a mixer that writes into a memory stream, so results can be compared
 * sample by sample without a sound device. The fixture opens the mixer over the sink and gives the
 * sound numbered frames; a test starts playing, advances the mixer by a count of samples, and then
 * looks at the sink, the lengths of the handles given back, the position or the end signals. As
 * the left value tells the frame's place in the data, a wrong start, length or loop point shows up
 * as a wrong number. The last tests check how position and motion become left and right volumes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/message_queue.h"
#include "sound/mixer/wave_mixing_server.h"
#include "sound/source/sound_effect_3d.h"
#include "sound/source/wave_sound.h"
#include "tests/support/processor_flags.h"
#include "tests/sound/test_source.h"

namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kEndMessage = platform::kMessageUser + 7;

// A wave sound that logs the length in samples of every handle given back.
class LoggingSound : public VWaveSound {
public:
    using VWaveSound::VWaveSound;
    std::vector<std::uint32_t> playedSamples;
    // The length comes in bytes; one pass of 10000 stereo 16-bit frames is 40000 bytes and is
    // logged as 10000. The base method still has to run, as this override takes its place.
    void OnBufferPlayed(SoundBufferHandle* handle, const void* data, std::uint32_t length) override {
        playedSamples.push_back(BytesToSamples(length));
        VWaveSound::OnBufferPlayed(handle, data, length);
    }
};

// Stereo 16-bit numbered frames mixed in memory at full volume, so the sink holds them exactly.
class WaveSoundPlay : public ::testing::Test {
protected:
    // A null result means success. A failed ASSERT here keeps the test body from running, so the
    // tests can rely on an open stream and loaded data.
    void SetUp() override {
        ASSERT_EQ(mixer.OpenMemoryStream(&sink, 50, 33, kRate, 2, 16), nullptr);
        const WaveFormat format = MakePcmFormat(kRate, 2, 16);
        ASSERT_EQ(sound.SetSoundData(&format, nullptr, data.data(), static_cast<std::uint32_t>(data.size())),
                  nullptr);
    }

    // The sink's left samples from the first frame the sound put there.
    std::vector<std::int32_t> PlayedLeft() {
        std::vector<std::int16_t> samples(sink.GetLength() / 2);
        // The guard avoids asking for a read buffer when nothing has been mixed yet.
        if (!samples.empty()) std::memcpy(samples.data(), sink.GetReadBuffer(0).data, samples.size() * 2);
        std::vector<std::int32_t> left;
        bool started = false;
        // Left and right alternate, so a step of 2 visits the left samples.
        for (std::size_t i = 0; i < samples.size(); i += 2) {
            // Silence before the sound is dropped, but zeros after its first frame are kept, so
            // that tests can check for silence behind the end. This works because LeftOf is never
            // 0.
            started = started || samples[i] != 0;
            if (started) left.push_back(samples[i]);
        }
        return left;
    }
    // Values run from 8 to 32000 and repeat every 4000 frames: frame 3999 gives 32000 and frame
    // 4000 gives 8 again. They fit in 16 bits and are never zero.
    static std::int32_t LeftOf(std::uint32_t frame) { return 8 * ((frame % 4000) + 1); }

    // The order of the members matters: they are built downwards and destroyed upwards, so the
    // flags are in place before the mixer exists, and the sound goes before the mixer it points to
    // and the mixer before its sink.
    ScopedProcessorFlags plain_{0};
    VStreamBuffer sink;
    VWaveMixingServer mixer;
    const std::vector<std::uint8_t> data = Samples16(NumberedFrames(10000));
    LoggingSound sound{&mixer};
};

}  // namespace

TEST_F(WaveSoundPlay, OnePassPlaysAllDataAsOneHandleAndEndsOnce) {
    platform::CreateMessageQueue();
    struct Target {
        static std::intptr_t Procedure(const platform::Message&, void*) { return 0; }
    };
    const std::uintptr_t window = platform::RegisterMessageTarget(&Target::Procedure, nullptr);
    platform::Event ended(true, false);
    sound.SetEndMessage(window, kEndMessage, 77);
    ASSERT_EQ(sound.Play(false, &ended), nullptr);
    // 9000 of the 10000 samples are mixed, so the sound must not have ended; the next 20000 carry
    // the mixer well past the end.
    mixer.AdvanceMemoryStream(9000);
    EXPECT_FALSE(ended.IsSet());
    mixer.AdvanceMemoryStream(20000);
    EXPECT_TRUE(ended.IsSet());
    EXPECT_FALSE(sound.IsPlaying());
    EXPECT_EQ(sound.playedSamples, std::vector<std::uint32_t>{10000});
    const std::vector<std::int32_t> left = PlayedLeft();
    // One sample more than the data, so that left[10000], the first one after the end, can be read
    // below.
    ASSERT_GE(left.size(), 10001u);
    for (std::uint32_t f = 0; f < 10000; ++f) ASSERT_EQ(left[f], LeftOf(f)) << f;
    EXPECT_EQ(left[10000], 0);
    platform::Message message;
    // The last argument takes the message out of the queue, so the second peek proves that the end
    // was posted once.
    ASSERT_TRUE(platform::PeekMessage(&message, {window, kEndMessage, kEndMessage}, true));
    EXPECT_EQ(message.wParam, reinterpret_cast<std::uintptr_t>(&sound));
    EXPECT_EQ(message.lParam, 77);
    EXPECT_FALSE(platform::PeekMessage(&message, {window, kEndMessage, kEndMessage}, true));
    platform::UnregisterMessageTarget(window);
}

TEST_F(WaveSoundPlay, LoopPassesGoInPiecesFromTheLoopStart) {
    platform::Event ended(true, false);
    ASSERT_EQ(sound.PlayLoop(1000, true, &ended), nullptr);
    // The first pass and one loop pass of 9000, then 16384 samples more, so that the first four
    // handles have come back.
    mixer.AdvanceMemoryStream(10000 + 9000 + 2 * 8192);
    ASSERT_GE(sound.playedSamples.size(), 4u);
    // The first pass whole, then the loop pass from 1000 in pieces of 4096: 4096, 4096, 808.
    EXPECT_EQ(std::vector<std::uint32_t>(sound.playedSamples.begin(), sound.playedSamples.begin() + 4),
              (std::vector<std::uint32_t>{10000, 4096, 4096, 808}));
    const std::vector<std::int32_t> left = PlayedLeft();
    for (std::uint32_t f = 0; f < 10000; ++f) ASSERT_EQ(left[f], LeftOf(f)) << f;
    for (std::uint32_t f = 0; f < 9000; ++f) ASSERT_EQ(left[10000 + f], LeftOf(1000 + f)) << f;
    // The third pass also begins at the loop start: frame 1000 has the value 8008.
    EXPECT_EQ(left[19000], LeftOf(1000));
    EXPECT_FALSE(ended.IsSet());
    EXPECT_TRUE(sound.IsPlaying());
    EXPECT_EQ(sound.Stop(), nullptr);
    EXPECT_FALSE(sound.IsPlaying());
}

TEST_F(WaveSoundPlay, ALoopFromTheStartGoesInPiecesOf4096) {
    ASSERT_EQ(sound.Play(true, nullptr), nullptr);
    mixer.AdvanceMemoryStream(2 * 10000 + 2 * 8192);
    ASSERT_GE(sound.playedSamples.size(), 4u);
    // The second pass covers all 10000 samples again: 4096 + 4096 + 1808.
    EXPECT_EQ(std::vector<std::uint32_t>(sound.playedSamples.begin(), sound.playedSamples.begin() + 4),
              (std::vector<std::uint32_t>{10000, 4096, 4096, 1808}));
}

TEST_F(WaveSoundPlay, PositionFollowsThePassesOfALoop) {
    ASSERT_EQ(sound.PlayLoop(2000, true, nullptr), nullptr);
    struct Step {
        std::uint32_t advance, position;
    };
    // 10000 frames of the first pass, then passes of 8000 from sample 2000.
    const Step steps[] = {{100, 100}, {9800, 9900}, {200, 2100}, {8000, 2100}, {7899, 9999}};
    for (const Step& step : steps) {
        mixer.AdvanceMemoryStream(step.advance);
        EXPECT_EQ(sound.GetPosition(), step.position) << step.advance;
    }
}

TEST_F(WaveSoundPlay, StartAndRangeAreKeptInsideTheData) {
    struct Case {
        const char* name;
        bool range;
        std::uint32_t start;
        std::int32_t end;
        std::uint32_t firstFrame, frames;
    };
    // The end of a range is exclusive, so 300 to 1300 gives 1000 frames, and -1 stands for the end
    // of the data. A start beyond the data becomes 0, which turns 30000 to 500 into the first 500
    // frames.
    const Case cases[] = {
        {"start inside", false, 2500, 0, 2500, 7500},
        {"start beyond the data", false, 20000, 0, 0, 10000},
        {"range", true, 300, 1300, 300, 1000},
        {"range to the end", true, 9000, -1, 9000, 1000},
        {"range beyond the data", true, 30000, 500, 0, 500},
    };
    for (const Case& c : cases) {
        // The sink is emptied because PlayedLeft looks for the first non-zero sample, which would
        // otherwise belong to an earlier case.
        sink.RemoveAll();
        const TZKError result = c.range ? sound.PlayRange(c.start, c.end, false, -1)
                                        : sound.PlayEx(-1, false, nullptr, 33, c.start);
        ASSERT_EQ(result, nullptr) << c.name;
        // The extra 12288 samples let the sound run out and leave silence behind it to check.
        mixer.AdvanceMemoryStream(c.frames + 3 * 4096);
        const std::vector<std::int32_t> left = PlayedLeft();
        ASSERT_GE(left.size(), c.frames + 1) << c.name;
        for (std::uint32_t f = 0; f < c.frames; ++f)
            ASSERT_EQ(left[f], LeftOf(c.firstFrame + f)) << c.name << f;
        EXPECT_EQ(left[c.frames], 0) << c.name;
        EXPECT_FALSE(sound.IsPlaying()) << c.name;
    }
}

TEST_F(WaveSoundPlay, ALoopRangeEndingAtMinusOneEndsAtTheLastSample) {
    // Pieces of 5512 samples: the mixer has at most read the one ending at 9000 when the range
    // changes, so the pass then runs on to the data's end and the passes after it repeat its
    // last 10 samples.
    ASSERT_EQ(sound.PlayRange(0, 9000, true, 0), nullptr);
    sound.SetLoopRange(9990, -1, true);
    mixer.AdvanceMemoryStream(10000 + 20 + 2 * 8192);
    const std::vector<std::int32_t> left = PlayedLeft();
    ASSERT_GE(left.size(), 10020u);
    for (std::uint32_t f = 0; f < 10000; ++f) ASSERT_EQ(left[f], LeftOf(f)) << f;
    // Two passes of the ten-sample loop: f = 13 must repeat frame 9993.
    for (std::uint32_t f = 0; f < 20; ++f) EXPECT_EQ(left[10000 + f], LeftOf(9990 + f % 10)) << f;
}

TEST(WaveSoundRefusal, PlayingNeedsADeviceDataAndAFormat) {
    VStreamBuffer sink;
    VWaveMixingServer mixer;
    ASSERT_EQ(mixer.OpenMemoryStream(&sink, 50, 33, kRate, 2, 16), nullptr);
    const std::vector<std::uint8_t> data = Samples16(NumberedFrames(100));
    const WaveFormat format = MakePcmFormat(kRate, 2, 16);
    VWaveSound noDevice;
    noDevice.SetSoundData(&format, nullptr, data.data(), 400);
    VWaveSound noData(&mixer);
    // Each sound lacks one thing: the first has data but no mixer, the second a mixer but no data.
    for (VWaveSound* sound : {&noDevice, &noData}) {
        EXPECT_EQ(sound->Play(false, nullptr), MakeErrorCode(kErrorCodeGeneral));
        EXPECT_EQ(sound->PlayRange(0, -1, false, 0), MakeErrorCode(kErrorCodeGeneral));
    }
    EXPECT_EQ(noDevice.Stop(), MakeErrorCode(kErrorCodeGeneral));
    EXPECT_EQ(noDevice.GetPosition(), 0u);
}

TEST(WaveSoundShare, ASharedSoundPlaysTheOthersDataWithoutACopy) {
    VStreamBuffer sink;
    VWaveMixingServer mixer;
    ASSERT_EQ(mixer.OpenMemoryStream(&sink, 50, 33, kRate, 2, 16), nullptr);
    const std::vector<std::uint8_t> data = Samples16(NumberedFrames(100));
    const WaveFormat format = MakePcmFormat(kRate, 2, 16);
    VWaveSound owner(&mixer), sharer(&mixer);
    owner.SetSoundData(&format, nullptr, data.data(), 400);
    sharer.ShareSound(&owner);
    EXPECT_EQ(sharer.GetData(), owner.GetData());
    // The owner plays from a buffer of its own, not from the caller's vector, and the sharer
    // points to that same buffer.
    EXPECT_NE(owner.GetData(), data.data());
    EXPECT_EQ(sharer.GetFormat()->samplesPerSec, kRate);
    // Closing the sharer must leave the buffer alone, since it belongs to the owner.
    sharer.Close();
    EXPECT_NE(owner.GetData(), nullptr);
}

TEST(SoundEffect3D, VolumeFollowsDistanceMotionAndSide) {
    struct Case {
        SoundVector position, motion;
        double reference;
        float left, right;
    };
    // At distance 2 to the right the whole sound is on the right, and moving away by 1 lowers it
    // to 2/3. Straight ahead both sides are equal: reference 2 at distance 4 gives 0.5 each.
    // Nearer than the reference distance the volumes stay at 1.
    const Case cases[] = {
        {{2, 0, 0}, {0, 0, 0}, 1.0, 0.0f, 1.0f},
        {{2, 0, 0}, {1, 0, 0}, 1.0, 0.0f, 2.0f / 3},
        {{-2, 0, 0}, {0, 0, 0}, 1.0, 1.0f, 0.0f},
        {{0, 0, 4}, {0, 0, 0}, 2.0, 0.5f, 0.5f},
        {{0, 0.5f, 0}, {0, 0, 0}, 1.0, 1.0f, 1.0f},
        // At the listener's position: full gain, centred, with or without motion.
        {{0, 0, 0}, {0, 0, 0}, 1.0, 1.0f, 1.0f},
        {{0, 0, 0}, {3, 0, 0}, 1.0, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        // No expected volume is negative, so an output that is left unwritten fails the
        // comparison.
        float left = -1, right = -1;
        V3DSoundEffect::ComputeVolumes(c.position, c.motion, c.reference, &left, &right);
        EXPECT_NEAR(left, c.left, 1e-6) << c.position.x << "," << c.position.y << "," << c.position.z;
        EXPECT_NEAR(right, c.right, 1e-6) << c.position.x << "," << c.position.y << "," << c.position.z;
    }
}

TEST(SoundEffect3D, UpdateVolumeGivesTheSourceItsVolumes) {
    VStreamBuffer sink;
    VWaveMixingServer mixer;
    ASSERT_EQ(mixer.OpenMemoryStream(&sink, 50, 33, kRate, 2, 16), nullptr);
    V3DSoundEffect effect(&mixer);
    // The first call sets the starting place without motion; the second derives the motion from
    // the step between the two, which gives the second row of the table above.
    effect.SetPosition({1, 0, 0}, false);
    effect.SetPosition({2, 0, 0}, true);  // moving away by (1, 0, 0)
    effect.UpdateVolume();
    float left, right;
    effect.GetVolume(&left, &right);
    EXPECT_FLOAT_EQ(left, 0.0f);
    EXPECT_NEAR(right, 2.0f / 3, 1e-6);
}
