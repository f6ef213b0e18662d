/*
 * Plays coded sounds through a stream and compares what comes out with the directly decoded
 * samples. Most tests run on a mixer that writes to memory: a stream is opened on the fixture's
 * file, started, and the mixer advanced by a number of frames, after which the sink is read back.
 * The mixer and sink are shared by all rounds of a test, so Settle has to empty them before the
 * next sound starts. The main cases repeat for each of the three modes, which must sound the same.
 * The last test replaces the mixer with a wave device that runs on its own thread and the virtual
 * clock.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/audio_output.h"
#include "platform/clock.h"
#include "sound/mixer/wave_mixing_server.h"
#include "sound/stream/zub_sound_stream.h"
#include "tests/support/processor_flags.h"
#include "tests/sound/test_source.h"
#include "tests/sound/zub_test_support.h"

namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kBlock = 2000;
// 10700 samples: five full blocks and a sixth of 700, so the end of the sound falls inside a block
// length.
constexpr std::uint32_t kTotal = 5 * kBlock + 700;
// Must agree with the number written as text under #rewind-point in SetUp. It lies inside the
// third block, so looping has to enter a block part of the way through.
constexpr std::uint32_t kRewind = 4410;

// A stereo lossy sound of blocks of 2000 samples (the last shorter) with a rewind point, played
// through the mixer in memory at full volume, so the sink holds exactly the decoded samples.
class SoundStreamPlay : public ::testing::Test {
protected:
    void SetUp() override {
        info = MakeSoundInfo(kZUBLossyRotation, kJVKHuffmanCode, 2, 16, 9);
        info.sampleCount = kTotal;
        // A key interval of 2 makes blocks 0, 2 and 4 key blocks, so seeks to the other blocks are
        // exercised as well.
        const std::vector<ZUBCodedBlock> blocks =
            EncodeBlocks(info, nullptr, AsBytes(ToneSamples(kTotal, 2, 5)), kBlock, 2);
        reference = DecodeBlocks(info, blocks);
        ASSERT_EQ(reference.size(), kTotal * 4);
        bytes =
            BuildSoundFile(info, blocks, u"#title\r\nsea\r\n#rewind-point\r\n" + std::u16string(u"4410\r\n"));
        file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        ASSERT_EQ(mixer.OpenMemoryStream(&sink, 50, 33, kRate, 2, 16), nullptr);
    }

    // Lets the half in progress, which may hold frames of a sound stopped in it, go out, and
    // empties the sink.
    void Settle() {
        // Advances a fixed number of frames before clearing. Clearing first would let leftover
        // frames of the stopped sound land in front of the next one and shift the comparison.
        mixer.AdvanceMemoryStream(3 * 4096);
        sink.RemoveAll();
    }
    // The sink's frames from the first that is not silent, as 16-bit samples.
    std::vector<std::int16_t> Played() {
        std::vector<std::int16_t> samples(sink.GetLength() / 2);
        if (!samples.empty()) std::memcpy(samples.data(), sink.GetReadBuffer(0).data, samples.size() * 2);
        // Steps by whole stereo frames, so left and right never change places, and skips a frame
        // only when both samples are zero. Silence at the start of the sound itself would be cut
        // too, so the test signal has to begin with an audible frame.
        std::size_t first = 0;
        while (first < samples.size() && samples[first] == 0 && samples[first + 1] == 0) first += 2;
        return std::vector<std::int16_t>(samples.begin() + first, samples.end());
    }
    // The index counts single 16-bit samples, not frames: frame 1000 has its left sample at 2000
    // and its right one at 2001.
    std::int16_t Reference(std::size_t index) const {
        std::int16_t value;
        std::memcpy(&value, reference.data() + 2 * index, 2);
        return value;
    }
    // The played samples from `at` equal the reference from sample `from` for `count` samples.
    void ExpectPlayed(const std::vector<std::int16_t>& played, std::size_t at, std::uint32_t from,
                      std::uint32_t count, const char* what) {
        // Positions and counts are in frames, while the vector holds two samples a frame. The
        // length is checked first so that the loop cannot read past the end.
        ASSERT_GE(played.size(), 2 * (at + count)) << what;
        for (std::uint32_t k = 0; k < 2 * count; ++k)
            ASSERT_EQ(played[2 * at + k], Reference(2 * from + k)) << what << " frame " << at + k / 2;
    }

    // As the first member it is constructed before the mixer and destroyed after it, so its scope
    // covers all the mixing.
    ScopedProcessorFlags plain_{0};
    JVKSoundInfo info{};
    std::vector<std::uint8_t> reference;
    std::vector<std::uint8_t> bytes;
    VMemoryFile file;
    // Declared before the mixer, which is given its address, so that the sink is still there while
    // the mixer is destroyed.
    VStreamBuffer sink;
    VWaveMixingServer mixer;
};

const ZUBSoundStream::Mode kModes[] = {ZUBSoundStream::kStreamFile, ZUBSoundStream::kStreamMemory,
                                       ZUBSoundStream::kNotStreaming};

}  // namespace

TEST_F(SoundStreamPlay, EveryModePlaysTheDecodedSoundAndEndsOnce) {
    for (ZUBSoundStream::Mode mode : kModes) {
        Settle();
        ZUBSoundStream stream(&mixer);
        file.Seek(0, kSeekBegin);
        ASSERT_EQ(stream.Open(&file, mode), nullptr) << mode;
        EXPECT_EQ(stream.GetMode(), mode);
        EXPECT_EQ(stream.GetRewindPoint(), kRewind);
        platform::Event ended(true, false);
        ASSERT_EQ(stream.Play(false, &ended), nullptr) << mode;
        // The three extra lengths of 4096 frames carry the mixer past the end of the sound, so
        // that the end is reported and the last blocks come back before the checks.
        mixer.AdvanceMemoryStream(kTotal + 3 * 4096);
        EXPECT_TRUE(ended.IsSet()) << mode;
        EXPECT_FALSE(stream.IsPlaying()) << mode;
        const std::vector<std::int16_t> played = Played();
        ExpectPlayed(played, 0, 0, kTotal, "whole sound");
        // The left sample of the first frame after the sound. Silence here shows that the sound
        // was not started a second time.
        EXPECT_EQ(played[2 * kTotal], 0);
        EXPECT_EQ(stream.GetSubmittedCount(), 0u);
    }
}

TEST_F(SoundStreamPlay, LoopingGoesBackToTheRewindPoint) {
    for (ZUBSoundStream::Mode mode : kModes) {
        Settle();
        ZUBSoundStream stream(&mixer);
        file.Seek(0, kSeekBegin);
        ASSERT_EQ(stream.Open(&file, mode), nullptr) << mode;
        ASSERT_EQ(stream.Play(true, nullptr), nullptr) << mode;
        // A repeated pass has 10700 - 4410 = 6290 frames. The second pass therefore starts at
        // output frame 10700 and the third at 16990, with no gap between them.
        const std::uint32_t pass = kTotal - kRewind;
        mixer.AdvanceMemoryStream(kTotal + 2 * pass + 2 * 4096);
        const std::vector<std::int16_t> played = Played();
        ExpectPlayed(played, 0, 0, kTotal, "first pass");
        ExpectPlayed(played, kTotal, kRewind, pass, "second pass");
        ExpectPlayed(played, kTotal + pass, kRewind, pass, "third pass");
        EXPECT_TRUE(stream.IsPlaying());
        // A looping sound does not end by itself, so it is stopped here before the next mode uses
        // the same mixer.
        EXPECT_EQ(stream.Stop(), nullptr);
        EXPECT_EQ(stream.GetSubmittedCount(), 0u);
    }
}

TEST_F(SoundStreamPlay, ALoopRangeSetWhilePlayingEndsAtTheSoundsEnd) {
    for (ZUBSoundStream::Mode mode : kModes) {
        Settle();
        ZUBSoundStream stream(&mixer);
        file.Seek(0, kSeekBegin);
        ASSERT_EQ(stream.Open(&file, mode), nullptr) << mode;
        ASSERT_EQ(stream.Play(false, nullptr), nullptr) << mode;
        // Playback was started without looping, so this call has to turn it on for the sound
        // already running. The end of -1 stands for the end of the sound, which makes the loop
        // pass samples 1000 to 10699.
        stream.SetLoopRange(1000, -1, true);
        mixer.AdvanceMemoryStream(kTotal + (kTotal - 1000) + 2 * 4096);
        const std::vector<std::int16_t> played = Played();
        ExpectPlayed(played, 0, 0, kTotal, "first pass");
        ExpectPlayed(played, kTotal, 1000, kTotal - 1000, "loop pass");
        EXPECT_EQ(stream.Stop(), nullptr);
    }
}

TEST_F(SoundStreamPlay, ARangeStartsInsideALaterBlock) {
    for (ZUBSoundStream::Mode mode : kModes) {
        Settle();
        ZUBSoundStream stream(&mixer);
        file.Seek(0, kSeekBegin);
        ASSERT_EQ(stream.Open(&file, mode), nullptr) << mode;
        // Starts 543 samples into the block at 6000, which is not a key block, and ends in the
        // block at 8000. The end is exclusive: 9100 - 6543 = 2557 frames are heard, and the frame
        // after them must be silent.
        ASSERT_EQ(stream.PlayRange(6543, 9100, false, -1), nullptr) << mode;
        mixer.AdvanceMemoryStream(3000 + 3 * 4096);
        const std::vector<std::int16_t> played = Played();
        ExpectPlayed(played, 0, 6543, 9100 - 6543, "range");
        EXPECT_EQ(played[2 * (9100 - 6543)], 0);
        EXPECT_FALSE(stream.IsPlaying());
    }
}

TEST_F(SoundStreamPlay, CopiesAndDecodedSoundsNeedNoFileAfterOpening) {
    // Streaming from the file is left out, as that mode goes on reading while it plays.
    for (ZUBSoundStream::Mode mode : {ZUBSoundStream::kStreamMemory, ZUBSoundStream::kNotStreaming}) {
        Settle();
        std::vector<std::uint8_t> local = bytes;
        VMemoryFile source;
        source.Open(local.data(), static_cast<std::uint32_t>(local.size()));
        ZUBSoundStream stream(&mixer);
        ASSERT_EQ(stream.Open(&source, mode), nullptr);
        // The coded bytes are wiped between opening and playing, and both rounds must still give
        // the reference. The second round shows that a replay does not need them either.
        std::fill(local.begin(), local.end(), 0);
        for (int round = 0; round < 2; ++round) {
            Settle();
            ASSERT_EQ(stream.Play(false, nullptr), nullptr) << mode;
            mixer.AdvanceMemoryStream(kTotal + 3 * 4096);
            ExpectPlayed(Played(), 0, 0, kTotal, "after the file is gone");
        }
    }
}

TEST_F(SoundStreamPlay, ASharedStreamPlaysTheSameSound) {
    for (ZUBSoundStream::Mode mode : kModes) {
        Settle();
        // The sharer is declared last and so destroyed first, which keeps the owner alive for as
        // long as its sound is shared.
        ZUBSoundStream owner(&mixer), sharer(&mixer);
        file.Seek(0, kSeekBegin);
        ASSERT_EQ(owner.Open(&file, mode), nullptr);
        sharer.ShareSound(&owner);
        EXPECT_EQ(sharer.GetMode(), mode) << mode;
        // Only the sharer is started, so all that reaches the sink comes from the shared sound.
        ASSERT_EQ(sharer.Play(false, nullptr), nullptr) << mode;
        mixer.AdvanceMemoryStream(kTotal + 3 * 4096);
        ExpectPlayed(Played(), 0, 0, kTotal, "shared");
    }
}

TEST_F(SoundStreamPlay, StoppingTakesEveryBlockBackAtOnce) {
    ZUBSoundStream stream(&mixer);
    ASSERT_EQ(stream.Open(&file, ZUBSoundStream::kStreamFile), nullptr);
    ASSERT_EQ(stream.Play(true, nullptr), nullptr);
    // 3000 frames is far less than the sound, and it loops, so blocks are certain to be
    // outstanding when Stop is called. Stop must bring the count to zero without the mixer
    // advancing any further.
    mixer.AdvanceMemoryStream(3000);
    EXPECT_GT(stream.GetSubmittedCount(), 0u);
    EXPECT_EQ(stream.Stop(), nullptr);
    EXPECT_EQ(stream.GetSubmittedCount(), 0u);
    EXPECT_FALSE(stream.IsPlaying());
    // Playing again after a stop starts afresh.
    Settle();
    // The reference is expected from sample 0, so nothing of the interrupted pass or its looping
    // may carry over.
    ASSERT_EQ(stream.Play(false, nullptr), nullptr);
    mixer.AdvanceMemoryStream(kTotal + 3 * 4096);
    ExpectPlayed(Played(), 0, 0, kTotal, "after a stop");
}

TEST(SoundStreamOpen, AFileWithoutSoundCannotBeOpened) {
    VStreamBuffer sink;
    VWaveMixingServer mixer;
    ASSERT_EQ(mixer.OpenMemoryStream(&sink, 50, 33, kRate, 2, 16), nullptr);
    std::vector<std::uint8_t> junk(300, 1);
    for (ZUBSoundStream::Mode mode : kModes) {
        VMemoryFile file;
        file.Open(junk.data(), static_cast<std::uint32_t>(junk.size()));
        ZUBSoundStream stream(&mixer);
        EXPECT_STREQ(stream.Open(&file, mode), kMessageStreamOpen) << mode;
        // Play on a stream whose Open failed must report an error rather than start.
        EXPECT_EQ(stream.Play(false, nullptr), MakeErrorCode(kErrorCodeGeneral)) << mode;
    }
    EXPECT_EQ(std::string(kMessageStreamOpen), "ZUB ファイルを開けませんでした。");
}

TEST(SoundStreamDevice, StreamsThroughAPlainDeviceOnItsOwnThread) {
    // Three threads meet: the device's callback thread asks for blocks and gives them back, the
    // player reads ahead, and this one waits for the end.
    JVKSoundInfo info = MakeSoundInfo(kZUBLossless, kJVKHuffmanCode, 2, 16, 10, 8000);
    // 1500 samples at 8000 a second last 187.5 ms, in three blocks of 500. The rate must match the
    // format the device is opened with below.
    info.sampleCount = 1500;
    const std::vector<ZUBCodedBlock> blocks =
        EncodeBlocks(info, nullptr, AsBytes(ToneSamples(1500, 2)), 500, 2);
    const std::vector<std::uint8_t> reference = DecodeBlocks(info, blocks);
    const std::vector<std::uint8_t> bytes = BuildSoundFile(info, blocks);
    VMemoryFile file;
    file.Open(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    platform::UseVirtualClock(100);
    std::vector<std::uint8_t> capture;
    platform::UseNullAudioOutput(true, &capture);
    {
        // The inner scope ends the stream and the device before the real clock and audio device
        // are put back, and before the capture is read.
        VWaveOutDevice device;
        ASSERT_EQ(device.Open(MakePcmFormat(8000, 2, 16)), nullptr);
        ZUBSoundStream stream(&device);
        ASSERT_EQ(stream.Open(&file, ZUBSoundStream::kStreamFile), nullptr);
        platform::Event ended(true, false);
        ASSERT_EQ(stream.Play(false, &ended), nullptr);
        // The clock has to be moved from here for the device to make progress. The limit makes a
        // stream that never ends fail the test instead of hanging it.
        EXPECT_TRUE(RunVirtualClockUntil([&] { return ended.IsSet(); }, 4000));
        EXPECT_EQ(stream.GetSubmittedCount(), 0u);
        // The stream goes first because it was built on the device and may still use it while
        // closing.
        stream.Close();
        device.Close();
    }
    platform::UseAudioDevice();
    platform::UseRealClock();
    // Compares the whole capture, so unlike the mixer tests no silence is allowed before, between
    // or after the blocks.
    EXPECT_EQ(capture, reference);
}
