/*
 * Drives the mixer without a sound device: it mixes into a memory stream, and the tests say how
 * far playback has got. Data is wrapped in a handle by PrepareBuffer, queued by PlayBuffer and
 * mixed ahead of the play position; AdvanceMemoryStream moves that position, appends completed
 * halves to the sink and lets finished handles be reported to their source. The tests then compare
 * the sink frame by frame with numbered input, so a lost, doubled or shifted frame shows as a
 * wrong value. Because mixing runs ahead, stopping, pausing and volume changes must also correct
 * frames that are mixed but not yet played.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sound/device/sound_messages.h"
#include "sound/mixer/wave_mixing_server.h"
#include "tests/support/processor_flags.h"
#include "tests/sound/test_source.h"

namespace {

// The usual rate of mixer and sources; with both equal, output frames can be matched to input
// frames by plain subtraction.
constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kHalf = 4096;  // 50 ms at 44100 rounded up to 4096 frames

// Everything the sink has received, as 16-bit samples.
std::vector<std::int16_t> SinkSamples(VStreamBuffer& sink) {
    // An empty sink gives an empty vector without asking it for a block. Otherwise a read length
    // of 0 yields the whole content, which is copied so that the samples stay valid when the sink
    // changes.
    std::vector<std::int16_t> samples(sink.GetLength() / 2);
    if (!samples.empty()) std::memcpy(samples.data(), sink.GetReadBuffer(0).data, samples.size() * 2);
    return samples;
}

// The stereo frame at an index of the sink's samples.
std::pair<std::int32_t, std::int32_t> FrameAt(const std::vector<std::int16_t>& samples, std::size_t frame) {
    // The samples are widened to 32 bits so that the pair has the same type as the expected pairs
    // made from 32-bit values.
    return {samples[2 * frame], samples[2 * frame + 1]};
}

// The member order matters: the processor flags are set before the mixer is built, and the sink,
// declared before the mixer, is destroyed after it. Sources are locals of the test bodies and so
// disappear while the mixer is still there.
class MemoryMixer : public ::testing::Test {
protected:
    // The mixer calls return null for success and an error otherwise, hence the comparisons with
    // nullptr throughout.
    void SetUp() override { ASSERT_EQ(mixer.OpenMemoryStream(&sink, 50, 33, kRate, 2, 16), nullptr); }

    // Queues the frames as one handle through PlayBuffer.
    SoundBufferHandle* Play(TestSource& source, const std::vector<std::uint8_t>& data) {
        // The caller keeps the vector alive while it plays; tests later recognise a finished
        // handle by finding the vector's address in source.played. The checks are EXPECT because
        // the fatal ASSERT forms cannot be used in a function that returns a value.
        SoundBufferHandle* handle =
            mixer.PrepareBuffer(&source, data.data(), static_cast<std::uint32_t>(data.size()));
        EXPECT_NE(handle, nullptr);
        EXPECT_EQ(mixer.PlayBuffer(&source, handle), nullptr);
        return handle;
    }

    ScopedProcessorFlags plain_{0};
    VStreamBuffer sink;
    VWaveMixingServer mixer;
};

}  // namespace

TEST(MemoryMixerOpen, HalfLengthAndPeriodFollowTheBufferingTime) {
    struct Case {
        std::uint32_t bufferMs, periodMs, rate, half, period;
    };
    // The half length is the buffering time in frames rounded up to a multiple of 4096: 200 ms at
    // 44100 is 8820 frames and gives 12288, while 93 ms is just over 4101 and already needs 8192.
    // The period is the requested one but no longer than the buffering time, so 50 ms with a 33 ms
    // buffer becomes 33.
    const Case cases[] = {
        {200, 33, 44100, 12288, 33}, {500, 33, 44100, 24576, 33}, {33, 50, 22050, 4096, 33},
        {1, 33, 8000, 4096, 1},      {93, 10, 44100, 8192, 10},
    };
    for (const Case& c : cases) {
        VStreamBuffer sink;
        VWaveMixingServer mixer;
        ASSERT_EQ(mixer.OpenMemoryStream(&sink, c.bufferMs, c.periodMs, c.rate, 2, 16), nullptr);
        EXPECT_EQ(mixer.GetHalfLength(), c.half) << c.bufferMs << " ms at " << c.rate;
        EXPECT_EQ(mixer.GetPeriod(), c.period) << c.bufferMs << " ms at " << c.rate;
        std::uint32_t left, right;
        mixer.GetVolume(&left, &right);
        EXPECT_EQ(left, 0xFFFFu);
        EXPECT_EQ(right, 0xFFFFu);
    }
}

TEST(MemoryMixerOpen, RefusesWhatItCannotMixAndStaysClosed) {
    struct Case {
        std::uint32_t bufferMs, rate, channels, bits;
        bool sink;
        TZKError error;
    };
    // A wrong channel count or sample size is refused with a message; a zero rate, a zero
    // buffering time and a missing sink are refused with an error code.
    const Case cases[] = {
        {50, 44100, 3, 16, true, kMessageBadChannelCount},
        {50, 44100, 0, 16, true, kMessageBadChannelCount},
        {50, 44100, 2, 24, true, kMessageBadBitDepth},
        {50, 44100, 1, 4, true, kMessageBadBitDepth},
        {50, 0, 2, 16, true, MakeErrorCode(kErrorCodeInvalidParameter)},
        {0, 44100, 2, 16, true, MakeErrorCode(kErrorCodeInvalidParameter)},
        {50, 44100, 2, 16, false, MakeErrorCode(kErrorCodeInvalidParameter)},
    };
    for (const Case& c : cases) {
        VStreamBuffer sink;
        VWaveMixingServer mixer;
        const TZKError error =
            mixer.OpenMemoryStream(c.sink ? &sink : nullptr, c.bufferMs, 33, c.rate, c.channels, c.bits);
        // An error is either a code or a text behind the same type. A code is compared by value,
        // because EXPECT_STREQ would follow it as a pointer to characters.
        if (IsErrorCode(c.error)) {
            EXPECT_EQ(error, c.error);
        } else {
            EXPECT_STREQ(error, c.error);
        }
        EXPECT_FALSE(mixer.IsOpen());
        // Advancing a closed mixer returns 1 where an open one returns 0.
        EXPECT_EQ(mixer.AdvanceMemoryStream(100), 1);
    }
    // The messages are the system's own texts.
    EXPECT_EQ(std::string(kMessageBadChannelCount), "無効なチャネル数を指定しています。");
}

TEST(MemoryMixerAdvance, AppendsWholeHalvesOfSilenceInAnyStepSize) {
    struct Case {
        std::uint32_t channels, bits;
        std::vector<std::uint32_t> steps;
        std::uint32_t halves;
    };
    // The sink grows by complete halves, whatever the steps: 4095 frames and then 1 give one half,
    // while 4095 alone give nothing.
    const Case cases[] = {
        {2, 16, {2 * kHalf}, 2},
        {1, 8, {kHalf - 1, 1}, 1},
        {2, 8, {1000, 3000, 5000}, 2},  // 9000 frames: two halves out, the rest still pending
        {1, 16, {kHalf - 1}, 0},
    };
    for (const Case& c : cases) {
        VStreamBuffer sink;
        VWaveMixingServer mixer;
        ASSERT_EQ(mixer.OpenMemoryStream(&sink, 50, 33, kRate, c.channels, c.bits), nullptr);
        for (std::uint32_t step : c.steps) EXPECT_EQ(mixer.AdvanceMemoryStream(step), 0);
        const std::uint32_t frameBytes = c.channels * c.bits / 8;
        ASSERT_EQ(sink.GetLength(), c.halves * kHalf * frameBytes);
        // Eight-bit samples are unsigned with their middle at 0x80, so silence is not zero there
        // as it is for 16 bits.
        const std::uint8_t zero = c.bits == 8 ? 0x80 : 0;
        // With no half completed the sink is empty and there is no block to look at.
        if (c.halves != 0) {
            const VByteBlock bytes = sink.GetReadBuffer(0);
            for (std::uint32_t i = 0; i < bytes.length; ++i) ASSERT_EQ(bytes.data[i], zero) << i;
        }
    }
}

TEST_F(MemoryMixer, ASourceStartsAtThePlayPosition) {
    // The starts cover an untouched mixer, the middle of a half, data that crosses from one half
    // into the next, and a position after the first half has already gone to the sink. A fresh
    // mixer is used for each, so that positions count from zero.
    for (std::uint32_t before : {0u, 1000u, kHalf - 3, kHalf + 17}) {
        VStreamBuffer out;
        VWaveMixingServer local;
        ASSERT_EQ(local.OpenMemoryStream(&out, 50, 33, kRate, 2, 16), nullptr);
        TestSource source(MakePcmFormat(kRate, 2, 16));
        const std::vector<std::uint8_t> data = Samples16(NumberedFrames(500));
        // By now silence has been mixed beyond this position. The source must be mixed into that
        // stretch, not appended after it, or it would start late.
        local.AdvanceMemoryStream(before);
        SoundBufferHandle* handle = local.PrepareBuffer(&source, data.data(), 500 * 4);
        ASSERT_EQ(local.PlayBuffer(&source, handle), nullptr);
        local.AdvanceMemoryStream(3 * kHalf);
        const std::vector<std::int16_t> samples = SinkSamples(out);
        ASSERT_GE(samples.size(), 2u * (before + 500));
        // The range runs 100 frames past the end of the data to show that silence follows it at
        // once.
        for (std::uint32_t f = 0; f < before + 600; ++f) {
            const std::int32_t expected = f >= before && f < before + 500 ? 8 * (f - before + 1) : 0;
            ASSERT_EQ(FrameAt(samples, f), std::make_pair(expected, -expected))
                << "start " << before << " frame " << f;
        }
    }
}

TEST_F(MemoryMixer, ASourceAtHalfTheRateIsDoubledFromItsStart) {
    TestSource source(MakePcmFormat(kRate / 2, 1, 16));
    const std::vector<std::uint8_t> data = Samples16({800, 1600, 2400, 3200});
    // A start away from zero shows that the doubling is counted from the source's own first frame.
    mixer.AdvanceMemoryStream(10);
    Play(source, data);
    mixer.AdvanceMemoryStream(2 * kHalf);
    const std::vector<std::int16_t> samples = SinkSamples(sink);
    // Four input frames give seven output frames: the last one would step past the data.
    const std::int32_t expected[] = {0, 800, 1200, 1600, 2000, 2400, 2800, 3200, 0};
    // The comparison begins at frame 9, one before the start, so the first expected value is
    // silence. The frames between two inputs are their mean, 1200 between 800 and 1600, and the
    // mono source is heard equally on both sides.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(FrameAt(samples, 9 + i).first, expected[i]) << i;
    for (int i = 0; i < 9; ++i) EXPECT_EQ(FrameAt(samples, 9 + i).second, expected[i]) << i;
}

TEST_F(MemoryMixer, HandlesAreReportedInOrderOnceTheirEndHasPlayed) {
    TestSource source(MakePcmFormat(kRate, 2, 16));
    // These blocks are handed over by the source itself when the mixer has used up the handle
    // before; only the first handle goes through PlayBuffer.
    source.blocks = {Samples16(NumberedFrames(3000)), Samples16(NumberedFrames(5000)),
                     Samples16(NumberedFrames(10))};
    const std::vector<std::uint8_t> first = Samples16(NumberedFrames(2000));
    Play(source, first);
    // Ends at 2000, 5000, 10000 and 10010 frames.
    const std::uint32_t ends[] = {2000, 5000, 10000, 10010};
    std::uint32_t position = 0;
    std::size_t reported = 0;
    while (position < 20000) {
        // Small steps tie a report to within 100 frames of the position at which it came. Being
        // late is allowed, since reports are made while filling; being early is not, because the
        // source may then reuse memory that is still to be heard.
        mixer.AdvanceMemoryStream(100);
        position += 100;
        while (reported < source.played.size()) {
            // Never before the play position has passed the handle's last frame.
            EXPECT_GE(position, ends[reported]) << "handle " << reported;
            ++reported;
        }
    }
    ASSERT_EQ(source.played.size(), 4u);
    EXPECT_EQ(source.played[0], first.data());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(source.played[i + 1], source.blocks[i].data());
    EXPECT_EQ(mixer.GetChannelCount(), 0);
    // The frames follow each other without a gap.
    const std::vector<std::int16_t> samples = SinkSamples(sink);
    // Frame 1999 is the last of the first handle, 8 * 2000, and frame 2000 begins the next ramp at
    // 8. The last block's tenth frame is 80, followed by silence.
    EXPECT_EQ(FrameAt(samples, 1999).first, 8 * 2000);
    EXPECT_EQ(FrameAt(samples, 2000).first, 8);
    EXPECT_EQ(FrameAt(samples, 5000).first, 8);
    EXPECT_EQ(FrameAt(samples, 10009).first, 80);
    EXPECT_EQ(FrameAt(samples, 10010).first, 0);
}

TEST_F(MemoryMixer, StoppingReportsFinishedThenCurrentThenWaiting) {
    TestSource source(MakePcmFormat(kRate, 2, 16));
    const std::vector<std::uint8_t> a = Samples16(NumberedFrames(100));
    const std::vector<std::uint8_t> b = Samples16(NumberedFrames(3 * kHalf));
    const std::vector<std::uint8_t> c = Samples16(NumberedFrames(100));
    Play(source, a);  // read ahead at once: finished, not yet passed
    Play(source, b);  // current
    Play(source, c);  // waiting
    // Fifty frames are fewer than the first handle's 100, so nothing has been played to its end
    // and no report is due, though that handle has been read completely.
    mixer.AdvanceMemoryStream(50);
    ASSERT_TRUE(source.played.empty());
    EXPECT_EQ(mixer.StopStream(&source), nullptr);
    // Stopping hands back all three handles in the order in which they were queued, including the
    // one that was never started.
    ASSERT_EQ(source.played.size(), 3u);
    EXPECT_EQ(source.played[0], a.data());
    EXPECT_EQ(source.played[1], b.data());
    EXPECT_EQ(source.played[2], c.data());
    EXPECT_EQ(mixer.GetChannelCount(), 0);
    EXPECT_FLOAT_EQ(source.volume[0], 1.0f);  // its own volume is kept
    // What was mixed but not yet played is taken out again.
    mixer.AdvanceMemoryStream(2 * kHalf);
    // No half had reached the sink when the source stopped, so the frames from 50 on could still
    // be corrected. Frame 49 is the last one heard.
    const std::vector<std::int16_t> samples = SinkSamples(sink);
    EXPECT_EQ(FrameAt(samples, 49).first, 8 * 50);
    for (std::uint32_t f = 50; f < 2 * kHalf; ++f) ASSERT_EQ(FrameAt(samples, f).first, 0) << f;
}

TEST_F(MemoryMixer, PauseAndRestartLoseNoFrame) {
    struct Case {
        std::uint32_t playFor, pauseFor;
    };
    // The cases put the pause inside one half, across a boundary, over more than two halves,
    // before the first frame, and one frame before a boundary for a single frame.
    const Case cases[] = {
        {1000, 500}, {kHalf - 3, 7}, {kHalf + 5, 2 * kHalf + 1}, {0, 100}, {3 * kHalf - 1, 1}};
    for (const Case& c : cases) {
        VStreamBuffer out;
        VWaveMixingServer local;
        ASSERT_EQ(local.OpenMemoryStream(&out, 50, 33, kRate, 2, 16), nullptr);
        TestSource source(MakePcmFormat(kRate, 2, 16));
        const std::uint32_t length = 4 * kHalf;
        const std::vector<std::uint8_t> data = Samples16(NumberedFrames(length));
        SoundBufferHandle* handle = local.PrepareBuffer(&source, data.data(), length * 4);
        ASSERT_EQ(local.PlayBuffer(&source, handle), nullptr);
        local.AdvanceMemoryStream(c.playFor);
        // The source starts at position 0 at the mixer's own rate, so its position equals the
        // frames advanced.
        EXPECT_EQ(local.GetStreamPosition(&source), c.playFor);
        ASSERT_EQ(local.PauseStream(&source), nullptr);
        EXPECT_EQ(source.pausedMark, 1u);
        local.AdvanceMemoryStream(c.pauseFor);
        EXPECT_EQ(local.GetStreamPosition(&source), c.playFor) << "the position stands still while paused";
        ASSERT_EQ(local.RestartStream(&source), nullptr);
        EXPECT_EQ(source.pausedMark, 0u);
        EXPECT_EQ(local.GetStreamPosition(&source), c.playFor);
        // The extra three halves leave room for the pause's delay and for the end report, which
        // comes only at a later fill.
        local.AdvanceMemoryStream(length + 3 * kHalf);
        const std::vector<std::int16_t> samples = SinkSamples(out);
        // Before the pause the output follows the data, during it there is silence, and after it
        // the data continues, shifted by the pause. With 1000 and 500, output frame 1500 carries
        // data frame 1000, which is 8 * 1001 = 8008. Ten more frames check the silence after the
        // end.
        for (std::uint32_t f = 0; f < length + c.pauseFor + 10; ++f) {
            std::int32_t expected = 0;
            if (f < c.playFor) {
                expected = 8 * ((f % 4000) + 1);
            } else if (f >= c.playFor + c.pauseFor && f < length + c.pauseFor) {
                expected = 8 * (((f - c.pauseFor) % 4000) + 1);
            }
            ASSERT_EQ(FrameAt(samples, f).first, expected)
                << c.playFor << "/" << c.pauseFor << " frame " << f;
        }
        ASSERT_EQ(source.played.size(), 1u);
    }
}

TEST_F(MemoryMixer, AVolumeChangeReachesFramesAlreadyMixed) {
    TestSource source(MakePcmFormat(kRate, 2, 16));
    const std::vector<std::uint8_t> data = Samples16(NumberedFrames(3 * kHalf));
    Play(source, data);
    mixer.AdvanceMemoryStream(1000);  // the mix already reaches a whole half further
    const float half[2] = {0.5f, 0.25f};
    ASSERT_EQ(mixer.SetStreamVolume(&source, half), nullptr);
    EXPECT_FLOAT_EQ(source.volume[0], 0.5f);
    EXPECT_FLOAT_EQ(source.volume[1], 0.25f);
    mixer.AdvanceMemoryStream(3 * kHalf);
    const std::vector<std::int16_t> samples = SinkSamples(sink);
    // The change must take effect exactly at frame 1000, so the check starts ten frames earlier.
    // There the full value 8008 becomes 4004 on the left and -2002 on the right. Inputs are
    // multiples of 8, so halves and quarters come out without rounding.
    for (std::uint32_t f = 990; f < 3 * kHalf; ++f) {
        const std::int32_t full = 8 * ((f % 4000) + 1);
        const std::int32_t left = f < 1000 ? full : full / 2;
        const std::int32_t right = f < 1000 ? -full : -full / 4;
        ASSERT_EQ(FrameAt(samples, f), std::make_pair(left, right)) << f;
    }
}

TEST_F(MemoryMixer, ASourceKeepsItsChannelRecordWhileTheFormatStays) {
    TestSource source(MakePcmFormat(kRate, 2, 16));
    const std::vector<std::uint8_t> data = Samples16(NumberedFrames(100));
    Play(source, data);
    // The address is kept only to compare identities; the source owns the record.
    VSourceChannel* record = source.channel.get();
    ASSERT_NE(record, nullptr);
    // The report comes at the first fill after the one that saw the end played.
    mixer.AdvanceMemoryStream(3 * kHalf);
    ASSERT_EQ(source.played.size(), 1u);
    EXPECT_EQ(mixer.GetChannelCount(), 0);
    EXPECT_EQ(source.channel.get(), record) << "the idle record stays with the source";
    Play(source, data);
    EXPECT_EQ(source.channel.get(), record);
    EXPECT_EQ(mixer.GetChannelCount(), 1);
    // A new format destroys the record, which takes the source out of the mix.
    const WaveFormat mono = MakePcmFormat(kRate, 1, 16);
    // The data queued just before is still unplayed, so this covers a format change in the middle
    // of playing.
    source.SetFormat(&mono);
    EXPECT_EQ(mixer.GetChannelCount(), 0);
    // Mixing has to go on without reaching for the destroyed record.
    mixer.AdvanceMemoryStream(2 * kHalf);
}

TEST_F(MemoryMixer, RefusesBadRequestsWithTheirMessages) {
    TestSource source(MakePcmFormat(kRate, 2, 16));
    const std::vector<std::uint8_t> data = Samples16(NumberedFrames(10));
    EXPECT_STREQ(mixer.PlayBuffer(&source, nullptr), kMessageNullHandlePlay);
    EXPECT_STREQ(mixer.ReleaseBuffer(nullptr), kMessageBadHandleRelease);
    // This handle did not come from PrepareBuffer, so the mixer must recognise that it is not one
    // of its own.
    SoundBufferHandle stranger;
    EXPECT_STREQ(mixer.ReleaseBuffer(&stranger), kMessageBadHandleRelease);
    EXPECT_EQ(mixer.PrepareBuffer(&source, nullptr, 10), nullptr);

    TestSource formatless(MakePcmFormat(kRate, 2, 16));
    // A source without a format cannot be converted, so it is refused before a channel record is
    // made for it.
    formatless.SetFormat(nullptr);
    SoundBufferHandle* handle = mixer.PrepareBuffer(&formatless, data.data(), 40);
    EXPECT_STREQ(mixer.PlayBuffer(&formatless, handle), kMessageBadSource);
    EXPECT_EQ(formatless.channel, nullptr);

    WaveFormat compressed = MakePcmFormat(kRate, 2, 16);
    compressed.formatTag = 0x55;  // a coding without a converter
    TestSource coded(compressed);
    // A refused play leaves the handle with the caller: the same one is tried again with another
    // format and finally released, which succeeds.
    handle = mixer.PrepareBuffer(&coded, data.data(), 40);
    EXPECT_STREQ(mixer.PlayBuffer(&coded, handle), kMessageConverterOpenFailed);
    EXPECT_EQ(std::string(kMessageConverterOpenFailed), "ACM ストリームを開けませんでした。");
    compressed.formatTag = 2;  // MS ADPCM without its coefficients
    compressed.bitsPerSample = 4;
    coded.SetFormat(&compressed);
    EXPECT_STREQ(mixer.PlayBuffer(&coded, handle), kMessageConverterOpenFailed);
    EXPECT_EQ(mixer.GetChannelCount(), 0);
    EXPECT_EQ(mixer.ReleaseBuffer(handle), nullptr);

    mixer.Close();
    EXPECT_EQ(mixer.PrepareBuffer(&source, data.data(), 40), nullptr);
    // The same stranger handle was refused as a bad handle while the mixer was open. Now the
    // answer is that the device is not open, so that test comes first.
    EXPECT_STREQ(mixer.PlayBuffer(&source, &stranger), kMessageDeviceNotOpen);
    EXPECT_STREQ(mixer.ReleaseBuffer(&stranger), kMessageDeviceNotOpen);
    EXPECT_STREQ(mixer.SetStreamVolume(&source, source.volume), kMessageDeviceNotOpen);
    EXPECT_STREQ(mixer.Pause(), kMessageDeviceNotOpen);
    // The position has no way to return an error, so a closed mixer answers 0.
    EXPECT_EQ(mixer.GetStreamPosition(&source), 0u);
    EXPECT_EQ(std::string(kMessageDeviceNotOpen), "音声出力デバイスが開かれていません。");
}

TEST_F(MemoryMixer, PositionCountsInTheSourcesOwnSamples) {
    struct Case {
        std::uint32_t rate, advance, position;
    };
    // The frames played are scaled by source rate over mixer rate and rounded down: 3001 at a
    // quarter of the rate is 750.25 and gives 750, and 4410 at 48000 gives 4800.
    const Case cases[] = {
        {kRate, 3000, 3000}, {kRate / 2, 3000, 1500}, {kRate / 4, 3001, 750}, {48000, 4410, 4800}};
    for (const Case& c : cases) {
        VStreamBuffer out;
        VWaveMixingServer local;
        ASSERT_EQ(local.OpenMemoryStream(&out, 50, 33, kRate, 2, 16), nullptr);
        TestSource source(MakePcmFormat(c.rate, 1, 16));
        // The content is silent because only the position matters; 20000 samples are more than any
        // case plays.
        const std::vector<std::uint8_t> data(2 * 20000, 0);
        // The mixer is moved on first, so a position counted from the mixer's start instead of the
        // source's would be wrong.
        local.AdvanceMemoryStream(123);
        SoundBufferHandle* handle =
            local.PrepareBuffer(&source, data.data(), static_cast<std::uint32_t>(data.size()));
        ASSERT_EQ(local.PlayBuffer(&source, handle), nullptr);
        local.AdvanceMemoryStream(c.advance);
        EXPECT_EQ(local.GetStreamPosition(&source), c.position) << c.rate;
    }
}

TEST_F(MemoryMixer, ClosingStopsEverySourceAndFlushesBothHalves) {
    TestSource source(MakePcmFormat(kRate, 2, 16));
    const std::vector<std::uint8_t> a = Samples16(NumberedFrames(3 * kHalf));
    const std::vector<std::uint8_t> b = Samples16(NumberedFrames(10));
    Play(source, a);
    Play(source, b);
    // One half has been written and the position stands in the second, with the first handle still
    // playing and the second waiting.
    mixer.AdvanceMemoryStream(kHalf + 10);
    mixer.Close();
    EXPECT_FALSE(mixer.IsOpen());
    // Closing writes out both halves of the mixing buffer, whatever the position within them: one
    // half from before plus two make 12288 frames of four bytes.
    EXPECT_EQ(sink.GetLength(), 3u * kHalf * 4);
    // Closing reports unfinished handles as stopping does, in the order they were queued, so a
    // source gets all its data back.
    ASSERT_EQ(source.played.size(), 2u);
    EXPECT_EQ(source.played[0], a.data());
    EXPECT_EQ(source.played[1], b.data());
}

TEST_F(MemoryMixer, RecordsOutliveTheirMixerSafely) {
    // The source is on the heap so that its lifetime can be ended by hand, after one mixer and
    // before the other.
    auto source = std::make_unique<TestSource>(MakePcmFormat(kRate, 2, 16));
    const std::vector<std::uint8_t> data = Samples16(NumberedFrames(100));
    {
        VStreamBuffer out;
        VWaveMixingServer local;
        ASSERT_EQ(local.OpenMemoryStream(&out, 50, 33, kRate, 2, 16), nullptr);
        SoundBufferHandle* handle = local.PrepareBuffer(source.get(), data.data(), 400);
        ASSERT_EQ(local.PlayBuffer(source.get(), handle), nullptr);
    }
    // The source still owns its record, but the destroyed mixer has cleared the link to itself, so
    // the record does not point at a mixer that is gone.
    ASSERT_NE(source->channel, nullptr);
    EXPECT_EQ(source->channel->GetDevice(), nullptr);
    // The source plays on another mixer: the orphaned record is rebuilt.
    Play(*source, data);
    EXPECT_EQ(source->channel->GetDevice(), &mixer);
    // The source is destroyed while its data is still queued. That must take its channel out of
    // the mix, and the advance that follows shows that mixing continues without it.
    source.reset();
    EXPECT_EQ(mixer.GetChannelCount(), 0);
    mixer.AdvanceMemoryStream(2 * kHalf);
}

namespace {

// The callback receives just the source and the handle, so the mixer, the data and the count reach
// it through these globals. The test sets them before it plays anything.
VWaveMixingServer* g_replayMixer = nullptr;
std::vector<std::uint8_t> g_replayData;
int g_replays = 0;

// Plays the data again from inside its report, twice.
void PlayAgain(TestSource* self, SoundBufferHandle*) {
    // The old count is compared, so the first two reports queue the data again and the third does
    // not, making three passes in all.
    if (g_replays++ >= 2) return;
    SoundBufferHandle* handle = g_replayMixer->PrepareBuffer(self, g_replayData.data(),
                                                             static_cast<std::uint32_t>(g_replayData.size()));
    // This runs while the mixer is in the middle of reporting, inside AdvanceMemoryStream, so the
    // mixer must accept a new handle for the same source at that point.
    EXPECT_EQ(g_replayMixer->PlayBuffer(self, handle), nullptr);
}

}  // namespace

TEST_F(MemoryMixer, AReportMayQueueMoreData) {
    TestSource source(MakePcmFormat(kRate, 2, 16));
    g_replayMixer = &mixer;
    g_replayData = Samples16(NumberedFrames(100));
    g_replays = 0;
    source.onPlayed = PlayAgain;
    Play(source, g_replayData);
    // Eight halves leave time for three passes of 100 frames and the wait for a report between
    // them.
    mixer.AdvanceMemoryStream(8 * kHalf);
    EXPECT_EQ(source.played.size(), 3u);
    EXPECT_EQ(mixer.GetChannelCount(), 0);
    // Each pass is heard once, whole.
    const std::vector<std::int16_t> samples = SinkSamples(sink);
    int starts = 0;
    // Where a pass starts depends on when the report before it came, so the starts are searched
    // for. The value 8 occurs once in a ramp of 100 frames, which makes it a reliable mark, and
    // 800 must follow 99 frames later.
    for (std::size_t f = 0; f < samples.size() / 2; ++f) {
        if (FrameAt(samples, f).first == 8) {
            ++starts;
            EXPECT_EQ(FrameAt(samples, f + 99).first, 800) << f;
        }
    }
    EXPECT_EQ(starts, 3);
}

TEST_F(MemoryMixer, SourcesInOtherCodingsAreDecodedIntoTheMix) {
    struct Case {
        const char* what;
        std::uint16_t tag, channels, bits, blockAlign;
        std::vector<std::vector<std::uint8_t>> handles;
        std::vector<std::int32_t> left, right;
    };
    const std::vector<std::uint8_t> imaBlock = {0, 0, 0, 0, 0x07, 0, 0, 0};
    // A 24-bit sample keeps its upper 16 bits: the bytes 0, 0x10, 0x20 are 0x201000, heard as
    // 0x2010. An IMA block has four header bytes and two samples in each byte after them, plus one
    // sample in the header: eight bytes give nine samples and the six-byte block gives five. The
    // second block begins at 0 again because its header sets a new starting value.
    const Case cases[] = {
        {"mu-law", 7, 1, 8, 1, {{0xFF, 0x80, 0x00}}, {0, 32124, -32124, 0}, {0, 32124, -32124, 0}},
        {"24-bit stereo", 1, 2, 24, 6, {{0, 0x10, 0x20, 0, 0xF0, 0xDF}}, {0x2010, 0}, {-0x2010, 0}},
        {"IMA ADPCM over two handles",
         0x11,
         1,
         4,
         8,
         {imaBlock, imaBlock},
         {0, 11, 13, 14, 15, 16, 17, 18, 19, 0, 11, 13, 14, 15, 16, 17, 18, 19, 0},
         {0, 11, 13, 14, 15, 16, 17, 18, 19, 0, 11, 13, 14, 15, 16, 17, 18, 19, 0}},
        {"IMA ADPCM block cut short",
         0x11,
         1,
         4,
         8,
         {{0, 0, 0, 0, 0x07, 0}},
         {0, 11, 13, 14, 15, 0},
         {0, 11, 13, 14, 15, 0}},
    };
    for (const Case& c : cases) {
        VStreamBuffer out;
        VWaveMixingServer local;
        ASSERT_EQ(local.OpenMemoryStream(&out, 50, 33, kRate, 2, 16), nullptr);
        WaveFormat format;
        format.formatTag = c.tag;
        format.channels = c.channels;
        // The mixer's own rate is used so that decoding is tested without rate conversion, one
        // decoded sample to one output frame.
        format.samplesPerSec = kRate;
        format.blockAlign = c.blockAlign;
        format.bitsPerSample = c.bits;
        TestSource source(format);
        // Handles after the first are left for the source to supply, which tests that decoding
        // carries on across the change of handle.
        for (std::size_t i = 1; i < c.handles.size(); ++i) source.blocks.push_back(c.handles[i]);
        SoundBufferHandle* handle = local.PrepareBuffer(&source, c.handles[0].data(),
                                                        static_cast<std::uint32_t>(c.handles[0].size()));
        ASSERT_EQ(local.PlayBuffer(&source, handle), nullptr) << c.what;
        local.AdvanceMemoryStream(4 * kHalf);
        const std::vector<std::int16_t> samples = SinkSamples(out);
        // The expected lists end with a zero, so the frame after the last decoded sample must be
        // silent. A decoder that made up samples for a short block would fail there.
        for (std::size_t f = 0; f < c.left.size(); ++f) {
            EXPECT_EQ(FrameAt(samples, f), std::make_pair(c.left[f], c.right[f])) << c.what << " frame " << f;
        }
        // Reports count handles and not decoded blocks, so the block that was cut short is
        // reported as well.
        EXPECT_EQ(source.played.size(), c.handles.size()) << c.what;
        EXPECT_EQ(local.GetChannelCount(), 0) << c.what;
    }
}
