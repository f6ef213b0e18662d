#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/audio_output.h"
#include "platform/clock.h"
#include "sound/device/sound_messages.h"
#include "sound/mixer/wave_mixing_server.h"
#include "tests/sound/test_source.h"

namespace {

constexpr std::uint32_t kRate = 44100;

// The mixer on the null output and the virtual clock, with what the output played captured.
class WaveOutMixer : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        platform::UseVirtualClock(5000);
        platform::UseNullAudioOutput(GetParam(), &capture);
    }
    void TearDown() override {
        mixer.Close();
        platform::UseAudioDevice();
        platform::UseRealClock();
    }
    // What the output played; it is closed first, so that nothing is appended meanwhile.
    std::vector<std::int16_t> Captured() {
        mixer.Close();
        std::vector<std::int16_t> samples(capture.size() / 2);
        if (!samples.empty()) std::memcpy(samples.data(), capture.data(), samples.size() * 2);
        return samples;
    }

    std::vector<std::uint8_t> capture;
    VWaveMixingServer mixer;
};

}  // namespace

TEST_P(WaveOutMixer, PlaysASourceFromTheLeadAfterThePlayPosition) {
    ASSERT_EQ(mixer.OpenWaveOut(50, 33, kRate, 2, 16), nullptr);
    EXPECT_EQ(mixer.GetHalfLength(), 4096u);
    TestSource source(MakePcmFormat(kRate, 2, 16));
    const std::uint32_t length = 20000;  // longer than both halves
    const std::vector<std::uint8_t> data = Samples16(NumberedFrames(length));
    SoundBufferHandle* handle = mixer.PrepareBuffer(&source, data.data(), length * 4);
    ASSERT_EQ(mixer.PlayBuffer(&source, handle), nullptr);
    ASSERT_TRUE(RunVirtualClockUntil([&] {
        return UnderLock(mixer, [&] { return !source.played.empty(); });
    })) << "the handle never came back";
    EXPECT_EQ(mixer.GetCompletionMode(), GetParam() ? 1 : -1);
    EXPECT_GE(mixer.GetStreamPosition(&source), length);
    // 66 ms at 44100 Hz is 2910.6 frames: the start rounds up to 2912.
    const std::vector<std::int16_t> samples = Captured();
    ASSERT_GE(samples.size(), 2u * (2912 + length));
    for (std::uint32_t f = 0; f < 2912 + length + 100 && 2 * f < samples.size(); ++f) {
        const std::int32_t expected = f >= 2912 && f < 2912 + length ? 8 * (((f - 2912) % 4000) + 1) : 0;
        ASSERT_EQ(samples[2 * f], expected) << "frame " << f;
    }
}

TEST_P(WaveOutMixer, PausedOutputHoldsThePosition) {
    ASSERT_EQ(mixer.OpenWaveOut(50, 33, kRate, 2, 16), nullptr);
    TestSource source(MakePcmFormat(kRate, 2, 16));
    const std::vector<std::uint8_t> data = Samples16(NumberedFrames(kRate));
    ASSERT_EQ(mixer.PlayBuffer(&source, mixer.PrepareBuffer(&source, data.data(), kRate * 4)), nullptr);
    // The source starts 66 ms after opening, at frame 2912; 80 ms stay within the first half.
    platform::AdvanceVirtualClock(80);
    EXPECT_EQ(mixer.GetStreamPosition(&source), 80u * kRate / 1000 - 2912);
    ASSERT_EQ(mixer.Pause(), nullptr);
    const std::uint64_t held = mixer.GetStreamPosition(&source);
    platform::AdvanceVirtualClock(500);
    EXPECT_EQ(mixer.GetStreamPosition(&source), held);
    ASSERT_EQ(mixer.Restart(), nullptr);
    EXPECT_EQ(mixer.GetStreamPosition(&source), held);
    platform::AdvanceVirtualClock(10);
    EXPECT_EQ(mixer.GetStreamPosition(&source), held + 441);
}

TEST_P(WaveOutMixer, ClosingGivesTheOutputUpAndRefusesLaterCalls) {
    ASSERT_EQ(mixer.OpenWaveOut(50, 33, kRate, 2, 16), nullptr);
    TestSource source(MakePcmFormat(kRate, 2, 16));
    const std::vector<std::uint8_t> data = Samples16(NumberedFrames(30000));
    ASSERT_EQ(mixer.PlayBuffer(&source, mixer.PrepareBuffer(&source, data.data(), 30000 * 4)), nullptr);
    RunVirtualClockUntil([&] { return mixer.GetStreamPosition(&source) > 4096; });
    mixer.Close();
    EXPECT_FALSE(mixer.IsOpen());
    EXPECT_FALSE(mixer.IsDeviceOpen());
    const std::size_t captured = capture.size();
    platform::AdvanceVirtualClock(1000);
    platform::Sleep(5);
    EXPECT_EQ(capture.size(), captured) << "the output went on reading after closing";
    EXPECT_STREQ(mixer.PlayBuffer(&source, nullptr), kMessageDeviceNotOpen);
    // The sources get no notice at this close: their handles went with the device's list.
    EXPECT_TRUE(source.played.empty());
}

INSTANTIATE_TEST_SUITE_P(Completion, WaveOutMixer, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? std::string("Callbacks") : std::string("Polled");
                         });

TEST(WaveOutMixerOpen, RefusesWhatItCannotMixAndStaysClosed) {
    platform::UseNullAudioOutput(true);
    VWaveMixingServer mixer;
    EXPECT_STREQ(mixer.OpenWaveOut(50, 33, kRate, 3, 16), kMessageBadChannelCount);
    EXPECT_STREQ(mixer.OpenWaveOut(50, 33, kRate, 2, 24), kMessageBadBitDepth);
    EXPECT_EQ(mixer.OpenWaveOut(50, 33, 0, 2, 16), MakeErrorCode(kErrorCodeInvalidParameter));
    EXPECT_FALSE(mixer.IsOpen());
    EXPECT_FALSE(mixer.IsDeviceOpen());
    platform::UseAudioDevice();
}

// A mixer whose output cannot open, in either mode, reports the failure and is deleted while the
// mixing thread that the open started still runs: the thread must end before the mixer goes. In a
// child process, since the sound library's driver choice lasts for the process.
int OpenOnAMissingDriverAndDelete() {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    platform::UseAudioDevice();
    using Open = TZKError (VWaveMixingServer::*)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                                 std::uint32_t);
    const Open opens[] = {&VWaveMixingServer::OpenDirectSound, &VWaveMixingServer::OpenWaveOut};
    for (const Open open : opens) {
        auto* mixer = new VWaveMixingServer;
        const bool failed = (mixer->*open)(200, 33, kRate, 2, 16) != nullptr;
        delete mixer;
        if (!failed) return 1;
    }
    return 0;
}

TEST(WaveOutMixerOpen, AMixerWhoseOutputFailsToOpenIsDeletedCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(OpenOnAMissingDriverAndDelete()), testing::ExitedWithCode(0), "");
}
