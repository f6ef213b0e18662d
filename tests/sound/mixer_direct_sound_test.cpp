/*
 * Plays sound through software buffers on the null output and compares the captured bytes with
 * numbered input frames. The first part turns a pair of side levels into the volume and pan a
 * buffer takes; the rest drives one looping buffer by hand, then a mixer that gives its sources
 * buffers of their own. Time moves when a test advances the virtual clock, so waiting is done by
 * running that clock until a condition holds. The device or mixer has to be closed before the
 * capture is read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/audio_output.h"
#include "platform/clock.h"
#include "sound/device/soft_sound_device.h"
#include "sound/device/sound_messages.h"
#include "sound/mixer/wave_mixing_server.h"
#include "tests/sound/test_source.h"

namespace {

// A source at this rate gives one output frame for one input frame, which is what lets a capture
// be compared sample by sample.
constexpr std::uint32_t kRate = 44100;

// The null output on the virtual clock, with what it played captured.
class SoftSound : public ::testing::Test {
protected:
    // Clock and output are replaced before a test makes its device or mixer. The capture is a
    // member, so it outlives the locals of the test body that cause it to be filled.
    void SetUp() override {
        platform::UseVirtualClock(7000);
        platform::UseNullAudioOutput(true, &capture);
    }
    // Devices and mixers are locals of the test body and already destroyed here, so the output and
    // clock are switched back with none of them left open.
    void TearDown() override {
        platform::UseAudioDevice();
        platform::UseRealClock();
    }
    // The left samples of the capture; the output must be closed first.
    std::vector<std::int16_t> CapturedLeft() const {
        // A frame is four bytes, left sample first. The bound i + 3 leaves out an incomplete last
        // frame, and memcpy avoids reading a 16-bit value through a byte pointer.
        std::vector<std::int16_t> left;
        for (std::size_t i = 0; i + 3 < capture.size(); i += 4) {
            std::int16_t sample;
            std::memcpy(&sample, capture.data() + i, 2);
            left.push_back(sample);
        }
        return left;
    }
    std::vector<std::uint8_t> capture;
};

}  // namespace

TEST(SoftSoundVolumeAndPan, FollowsTheLouderSide) {
    // The volume is the louder side in hundredths of a decibel and the pan is right relative to
    // left, negative when the right is quieter. For 0.5 and 0.25, 2000 * log10(0.5) gives volume
    // -602 and the ratio 0.5 gives pan -602. The device level multiplies its side first, so 0x8000
    // on full sources also gives -602. Results stop at -10000, and two silent sides have pan 0.
    struct Case {
        float left, right;
        std::uint32_t deviceLeft, deviceRight;
        std::int32_t volume, pan;
    };
    const Case cases[] = {
        {1.0f, 0.0f, 0xFFFF, 0xFFFF, 0, -10000},  {0.5f, 0.5f, 0xFFFF, 0xFFFF, -602, 0},
        {0.0f, 0.0f, 0xFFFF, 0xFFFF, -10000, 0},  {0.5f, 0.25f, 0xFFFF, 0xFFFF, -602, -602},
        {0.25f, 1.0f, 0xFFFF, 0xFFFF, 0, 1204},   {1e-7f, 1e-7f, 0xFFFF, 0xFFFF, -10000, 0},
        {1.0f, 1e-7f, 0xFFFF, 0xFFFF, 0, -10000}, {1.0f, 1.0f, 0xFFFF, 0, 0, -10000},
        {1.0f, 1.0f, 0x8000, 0x8000, -602, 0},    {1e-5f, 1e-5f, 0xFFFF, 0xFFFF, -10000, 0},
    };
    for (const Case& c : cases) {
        const float source[2] = {c.left, c.right};
        const std::uint32_t device[2] = {c.deviceLeft, c.deviceRight};
        // No case expects 1, so an output the function failed to write would be noticed.
        std::int32_t volume = 1, pan = 1;
        SoftSoundVolumeAndPan(source, device, &volume, &pan);
        EXPECT_EQ(volume, c.volume) << c.left << " " << c.right << " " << c.deviceLeft;
        EXPECT_EQ(pan, c.pan) << c.left << " " << c.right << " " << c.deviceLeft;
    }
}

TEST_F(SoftSound, BuffersLoopWithTheirPan) {
    std::unique_ptr<VSoftSoundDevice> device = VSoftSoundDevice::Create(MakePcmFormat(1000, 2, 16));
    ASSERT_NE(device, nullptr);
    std::unique_ptr<VSoftSoundBuffer> buffer = device->CreateBuffer(8 * 4 + 3);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetSize(), 32u) << "whole frames";
    // The range would end at byte 34 of a 32-byte buffer, and a lock past the end is refused
    // rather than wrapped round.
    EXPECT_EQ(buffer->Lock(30, 4), nullptr);
    std::uint8_t* bytes = buffer->Lock(0, 32);
    ASSERT_NE(bytes, nullptr);
    const std::vector<std::uint8_t> ramp = Samples16(NumberedFrames(8));
    std::memcpy(bytes, ramp.data(), 32);
    buffer->Unlock();
    buffer->SetPan(-10000);  // hard left: the right side 100 dB down
    buffer->Play();
    // Three silent blocks were queued before it played; the fourth holds it, and three blocks stay
    // queued ahead of what has been played.
    const std::size_t silent = 3 * VSoftSoundDevice::kBlockFrames;
    ASSERT_TRUE(RunVirtualClockUntil(
        [&] { return device->GetRenderedFrames() >= silent + 4 * VSoftSoundDevice::kBlockFrames; }));
    // The buffer goes before the device that made it, and the device before the capture is read,
    // since closing the output completes the capture.
    buffer.reset();
    device.reset();
    ASSERT_GE(capture.size(), (silent + 16) * 4);
    // Sixteen frames are two passes over the eight-frame buffer, so the second half of this loop
    // proves that it starts again without a gap.
    for (std::size_t f = 0; f < 16; ++f) {
        std::int16_t frame[2];
        std::memcpy(frame, capture.data() + (silent + f) * 4, 4);
        EXPECT_EQ(frame[0], 8 * ((f % 8) + 1)) << f;
        EXPECT_EQ(frame[1], -1) << f;  // 100 dB down
    }
}

TEST_F(SoftSound, MixerPlaysEverySourceFromItsOwnBuffer) {
    VWaveMixingServer mixer;
    ASSERT_EQ(mixer.OpenDirectSound(50, 33, kRate, 2, 16), nullptr);
    EXPECT_EQ(mixer.GetHalfLength(), 4096u);
    std::uint32_t left, right;
    mixer.GetVolume(&left, &right);
    EXPECT_EQ(left, 0xFFFFu);
    TestSource first(MakePcmFormat(kRate, 2, 16));
    // The second source differs in rate and channel count, which one shared buffer format could
    // not hold. Its data is silent, so the non-zero samples in the capture come from the first
    // source alone.
    TestSource second(MakePcmFormat(kRate / 2, 1, 16));
    const std::uint32_t length = 12000;
    const std::vector<std::uint8_t> data = Samples16(NumberedFrames(length));
    const std::vector<std::uint8_t> quiet(2 * 3000, 0);
    ASSERT_EQ(mixer.PlayBuffer(&first, mixer.PrepareBuffer(&first, data.data(), length * 4)), nullptr);
    ASSERT_EQ(mixer.PlayBuffer(&second, mixer.PrepareBuffer(&second, quiet.data(), 6000)), nullptr);
    EXPECT_EQ(mixer.GetChannelCount(), 2);
    ASSERT_TRUE(RunVirtualClockUntil([&] { return mixer.GetStreamPosition(&first) >= 3000; }));
    ASSERT_EQ(mixer.PauseStream(&first), nullptr);
    // The channel is looked up and read under the mixer's lock, because mixing goes on beside the
    // test.
    EXPECT_FALSE(UnderLock(mixer, [&] { return mixer.FindChannel(&first)->buffer->IsPlaying(); }));
    const std::uint64_t held = mixer.GetStreamPosition(&first);
    for (int i = 0; i < 50; ++i) {
        platform::AdvanceVirtualClock(1);
        platform::Sleep(1);
    }
    EXPECT_EQ(mixer.GetStreamPosition(&first), held) << "a paused source stands still";
    ASSERT_EQ(mixer.RestartStream(&first), nullptr);
    ASSERT_TRUE(RunVirtualClockUntil([&] {
        // Both end reports are awaited before the position is checked: a report means that the
        // data has been played to its end, so the position can no longer be below 12000.
        return UnderLock(mixer, [&] { return first.played.size() == 1 && second.played.size() == 1; });
    }));
    EXPECT_GE(mixer.GetStreamPosition(&first), length);
    ASSERT_TRUE(RunVirtualClockUntil([&] { return mixer.GetChannelCount() == 0; }));
    mixer.Close();
    // Every frame was heard once, in order, whatever the pause cut.
    std::vector<std::int16_t> heard;
    // Numbered frames are never zero, the smallest being 8, so dropping zeros removes the lead-in,
    // the pause and the tail but no data. A lost or repeated frame would change the count or shift
    // the ramp, which restarts after 4000 frames.
    for (std::int16_t sample : CapturedLeft()) {
        if (sample != 0) heard.push_back(sample);
    }
    ASSERT_EQ(heard.size(), length);
    for (std::uint32_t i = 0; i < length; ++i) ASSERT_EQ(heard[i], 8 * ((i % 4000) + 1)) << i;
}

TEST_F(SoftSound, MixerVolumeReachesTheBuffer) {
    VWaveMixingServer mixer;
    ASSERT_EQ(mixer.OpenDirectSound(50, 33, kRate, 2, 16), nullptr);
    TestSource source(MakePcmFormat(kRate, 2, 16));
    const std::vector<std::uint8_t> data = Samples16(NumberedFrames(100));
    ASSERT_EQ(mixer.PlayBuffer(&source, mixer.PrepareBuffer(&source, data.data(), 400)), nullptr);
    const float volumes[2] = {0.5f, 0.5f};
    ASSERT_EQ(mixer.SetStreamVolume(&source, volumes), nullptr);
    EXPECT_FLOAT_EQ(source.volume[0], 0.5f);
    mixer.Lock();
    // The pointer is used again after the lock is released and retaken. The test does not advance
    // the clock in between, so the 100 frames are still playing at the second look.
    VSoftSoundBuffer* buffer = mixer.FindChannel(&source)->buffer.get();
    EXPECT_EQ(buffer->GetVolume(), -602);
    EXPECT_EQ(buffer->GetPan(), 0);
    mixer.Unlock();
    // The device volume reaches every buffer: the right side off leans it hard left.
    mixer.SetVolume(0xFFFF, 0);
    mixer.Lock();
    // The left side stays the louder one at 0.5, so the volume is unchanged and the silent right
    // side shows up in the pan alone.
    EXPECT_EQ(buffer->GetVolume(), -602);
    EXPECT_EQ(buffer->GetPan(), -10000);
    EXPECT_TRUE(buffer->IsPlaying());
    mixer.Unlock();
    ASSERT_TRUE(RunVirtualClockUntil([&] { return mixer.GetChannelCount() == 0; }));
    mixer.Close();
    const std::vector<std::int16_t> left = CapturedLeft();
    std::vector<std::int16_t> heard;
    for (std::int16_t sample : left) {
        if (sample != 0) heard.push_back(sample);
    }
    ASSERT_EQ(heard.size(), 100u);
    // -602 hundredths of a decibel: 0.50003 of the level.
    for (std::uint32_t i = 0; i < 100; ++i) EXPECT_NEAR(heard[i], 4 * (i + 1), 1) << i;
}

TEST_F(SoftSound, MixerRefusesWhatItCannotMix) {
    VWaveMixingServer mixer;
    // A refused open leaves the mixer closed and free to try again, so one object serves both
    // attempts.
    EXPECT_STREQ(mixer.OpenDirectSound(50, 33, kRate, 3, 16), kMessageBadChannelCount);
    EXPECT_STREQ(mixer.OpenDirectSound(50, 33, kRate, 2, 12), kMessageBadBitDepth);
    EXPECT_FALSE(mixer.IsOpen());
    EXPECT_EQ(std::string(kMessageDirectSoundFailed), "DirectSound の生成に失敗しました。");
}
