/*
 * Checks the output device's queueing, buffer handles, volumes and error messages without sound
 * hardware. The fixture sends the output to a capture buffer and replaces the clock, so playback
 * moves on only when a test advances time. A test prepares a buffer for a TestSource, plays it,
 * runs the clock until the source has logged its handles as given back, then closes the device and
 * compares the captured bytes. That log is read under the device lock, because the device's own
 * thread writes it.
 */
#include "sound/device/wave_out_device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/audio_output.h"
#include "platform/clock.h"
#include "sound/device/sound_messages.h"
#include "tests/sound/test_source.h"

namespace {

// The device on the null output and the virtual clock, with what it played captured.
class WaveOutDevice : public ::testing::Test {
protected:
    void SetUp() override {
        // Clock and output are replaced before Open so that the device starts on both. At 1000 Hz
        // one frame lasts one virtual millisecond and takes 4 bytes, which makes frame counts and
        // times the same number.
        platform::UseVirtualClock(100);
        platform::UseNullAudioOutput(true, &capture);
        ASSERT_EQ(device.Open(MakePcmFormat(1000, 2, 16)), nullptr);
    }
    void TearDown() override {
        // The device closes before the real output and clock return. Tests that read the capture
        // have closed it already, so Close must also work on a closed device.
        device.Close();
        platform::UseAudioDevice();
        platform::UseRealClock();
    }

    // Declared before the device, so it is destroyed after it and outlives whatever the device
    // still plays.
    std::vector<std::uint8_t> capture;
    VWaveOutDevice device;
};

}  // namespace

TEST_F(WaveOutDevice, PlaysOneSourceDoubleBuffered) {
    TestSource source(MakePcmFormat(1000, 2, 16));
    // The starting numbers 0, 100 and 200 keep the three buffers' samples apart, so a lost,
    // repeated or swapped frame shows in the comparison.
    source.blocks = {Samples16(NumberedFrames(30, 100)), Samples16(NumberedFrames(40, 200))};
    const std::vector<std::uint8_t> first = Samples16(NumberedFrames(20));
    SoundBufferHandle* handle = device.PrepareBuffer(&source, first.data(), 80);
    ASSERT_EQ(device.PlayBuffer(&source, handle), nullptr);
    EXPECT_EQ(source.nextBlock, 1u) << "a second buffer is queued behind the first";
    // 20 + 30 + 40 frames need 90 virtual milliseconds; the limit of 4000 only keeps a stalled
    // device from hanging the test.
    ASSERT_TRUE(RunVirtualClockUntil(
        [&] { return UnderLock(device, [&] { return source.played.size() == 3; }); }, 4000));
    EXPECT_EQ(source.played[0], first.data());
    EXPECT_EQ(source.played[1], source.blocks[0].data());
    EXPECT_EQ(source.played[2], source.blocks[1].data());
    EXPECT_STREQ(device.ReleaseBuffer(nullptr), kMessageBadHandleDevice);
    EXPECT_EQ(device.ReleaseBuffer(handle), nullptr);
    // The capture is compared after Close, when nothing plays into it any more: 80 + 120 + 160 =
    // 360 bytes, with no silence before, between or after.
    device.Close();
    std::vector<std::uint8_t> expected = first;
    for (const auto& block : source.blocks) expected.insert(expected.end(), block.begin(), block.end());
    EXPECT_EQ(capture, expected);
}

TEST_F(WaveOutDevice, AHandleStillPlayingIsNotReleased) {
    TestSource source(MakePcmFormat(1000, 2, 16));
    const std::vector<std::uint8_t> data = Samples16(NumberedFrames(500));
    SoundBufferHandle* handle = device.PrepareBuffer(&source, data.data(), 2000);
    ASSERT_EQ(device.PlayBuffer(&source, handle), nullptr);
    // No one advances the clock in this test, so the 500 frames are still playing and the release
    // is refused as pending. StopStream ends that, and the same handle can then be released.
    EXPECT_EQ(device.ReleaseBuffer(handle), MakeErrorCode(kErrorCodePending));
    EXPECT_EQ(device.StopStream(&source), nullptr);
    EXPECT_EQ(device.ReleaseBuffer(handle), nullptr);
}

TEST_F(WaveOutDevice, VolumeIsClampedAndPlayedAsGain) {
    device.SetVolume(0x12000, 5);
    std::uint32_t left, right;
    device.GetVolume(&left, &right);
    // The volume reads back as it was set, beyond full scale; the limit of 0xFFFF applies only to
    // the gain used in playing.
    EXPECT_EQ(left, 0x12000u);
    EXPECT_EQ(right, 5u);
    TestSource source(MakePcmFormat(1000, 2, 16));
    const std::vector<std::uint8_t> data = Samples16({20000, 20000, -20000, -20000});
    ASSERT_EQ(device.PlayBuffer(&source, device.PrepareBuffer(&source, data.data(), 8)), nullptr);
    ASSERT_TRUE(RunVirtualClockUntil(
        [&] { return UnderLock(device, [&] { return !source.played.empty(); }); }, 4000));
    device.Close();
    ASSERT_EQ(capture.size(), 8u);
    std::int16_t played[4];
    std::memcpy(played, capture.data(), 8);
    EXPECT_EQ(played[0], 20000);  // left held at full
    // 20000 * 5 / 65535 is 1.5, cut towards zero, so the negative sample gives -1 and not -2.
    EXPECT_EQ(played[1], 1);      // right at 5 / 65535
    EXPECT_EQ(played[2], -20000);
    EXPECT_EQ(played[3], -1);
}

TEST_F(WaveOutDevice, ASourceVolumeScalesTheDeviceVolume) {
    TestSource source(MakePcmFormat(1000, 2, 16));
    const std::vector<std::uint8_t> data = Samples16({30000, 30000});
    SoundBufferHandle* handle = device.PrepareBuffer(&source, data.data(), 4);
    device.SetVolume(0x8000, 0xFFFF);
    const float volumes[2] = {0.5f, -0.25f};
    EXPECT_EQ(device.SetStreamVolume(&source, volumes), nullptr);
    float stored[2];
    device.GetStreamVolume(&source, stored);
    EXPECT_FLOAT_EQ(stored[0], 0.5f);
    // The sign is kept in the stored volume although playing uses only the magnitude, so the right
    // sample comes out positive.
    EXPECT_FLOAT_EQ(stored[1], -0.25f);
    ASSERT_EQ(device.PlayBuffer(&source, handle), nullptr);
    ASSERT_TRUE(RunVirtualClockUntil(
        [&] { return UnderLock(device, [&] { return !source.played.empty(); }); }, 4000));
    device.Close();
    std::int16_t played[2];
    std::memcpy(played, capture.data(), 4);
    // 30000 * 16384 / 65535 gives 7500 on the left; the right side's 16383 gives 7499.
    EXPECT_EQ(played[0], 30000 * 0x4000 / 0xFFFF);  // 0x8000 × 0.5
    EXPECT_EQ(played[1], 30000 * 0x3FFF / 0xFFFF);  // |0xFFFF × -0.25| truncated
}

TEST(WaveOutDeviceClosed, RefusesStreamOperations) {
    VWaveOutDevice device;
    TestSource source(MakePcmFormat(1000, 2, 16));
    // Never prepared by any device. The messages below must still name the closed device, not a
    // bad handle, so the open check has to come first.
    SoundBufferHandle stranger;
    EXPECT_EQ(device.PrepareBuffer(&source, &stranger, 4), nullptr);
    EXPECT_STREQ(device.ReleaseBuffer(&stranger), kMessageDeviceNotOpen);
    EXPECT_STREQ(device.PlayBuffer(&source, &stranger), kMessageDeviceNotOpen);
    EXPECT_STREQ(device.StopStream(&source), kMessageDeviceNotOpen);
    EXPECT_STREQ(device.Pause(), kMessageDeviceNotOpen);
    EXPECT_STREQ(device.Restart(), kMessageDeviceNotOpen);
    EXPECT_EQ(device.GetStreamPosition(&source), 0u);
    std::uint32_t left, right;
    device.GetVolume(&left, &right);
    EXPECT_EQ(left, VWaveOutDevice::kVolumeUnset);
    EXPECT_EQ(std::string(kMessageBadHandleDevice), "不正な音声バッファハンドルが指定されました。");
}

TEST(WaveOutDeviceOpen, FailsWithTheMessageWhenNoOutputOpens) {
    // There is no fixture here, so the test restores the real output itself. The checks are
    // EXPECT, not ASSERT, so that a failure still reaches that last line.
    platform::UseNullAudioOutput(true);
    VWaveOutDevice device;
    WaveFormat format = MakePcmFormat(1000, 2, 16);
    format.bitsPerSample = 24;  // no output plays it
    EXPECT_STREQ(device.Open(format), kMessageDeviceOpenFailed);
    EXPECT_FALSE(device.IsDeviceOpen());
    EXPECT_EQ(std::string(kMessageDeviceOpenFailed), "音声出力デバイスを開けませんでした。");
    platform::UseAudioDevice();
}
