/*
 * Plays PCM buffers through a null output driven by a virtual clock, and through SDL's output on
 * its dummy driver. A test lends a buffer to the output with Write, lets time pass, then reads the
 * position in frames and the buffer's done flag, while a callback counts finished buffers in a
 * Reports. The device and the clock are chosen by global calls, so the choice has to come before
 * an output is opened. Buffers and samples are locals of the tests and must stay alive until they
 * are played or taken back by Reset or Close.
 */
#include "platform/audio_output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "platform/sync.h"

namespace {

// Counts reports and wakes a waiting test on each.
struct Reports {
    std::atomic<int> count{0};
    platform::Event arrived{false, false};
    // Static, so that it fits a plain function pointer; user brings back the Reports that was
    // handed to OpenPcmOutput. The count is raised before the event is set, so a woken waiter
    // finds the new count.
    static void Completion(platform::PcmBuffer*, void* user) {
        auto* self = static_cast<Reports*>(user);
        self->count.fetch_add(1);
        self->arrived.Set();
    }
    // Waits until `n` reports have come or a generous bound has passed.
    bool WaitFor(int n) {
        // The count decides, not the event: two reports may share one wake, so each pass checks
        // again. After 500 waits of 10 the loop gives up, and a lost report fails the test instead
        // of hanging it.
        for (int i = 0; i < 500 && count.load() < n; ++i) arrived.Wait(10);
        return count.load() >= n;
    }
};

// The null output on a virtual clock at 1000 frames a second: one frame a millisecond.
class NullAudioOutput : public ::testing::Test {
protected:
    // The argument is the tick the clock starts from, not a rate; the frame rate is in the format
    // that Open passes.
    void SetUp() override { platform::UseVirtualClock(1000); }
    // Runs after the test body, whose local output is gone by then, so neither device nor clock
    // changes under an open output.
    void TearDown() override {
        platform::UseAudioDevice();
        platform::UseRealClock();
    }
    // Selects the null device first, since OpenPcmOutput uses the one selected at that time. The
    // completion function is passed even when callbacks is false; the flag alone decides whether
    // reports come. A capture vector must outlive the output.
    std::unique_ptr<platform::PcmOutput> Open(bool callbacks, std::vector<std::uint8_t>* capture = nullptr) {
        platform::UseNullAudioOutput(callbacks, capture);
        return platform::OpenPcmOutput({1000, 1, 16}, &Reports::Completion, &reports);
    }
    Reports reports;
};

}  // namespace

TEST_F(NullAudioOutput, PlaysAsTheClockAdvancesAndStandsStillWhilePaused) {
    std::vector<std::int16_t> samples(100, 7);
    platform::PcmBuffer buffer;
    buffer.data = reinterpret_cast<const std::uint8_t*>(samples.data());
    // 200 bytes are 100 mono 16-bit frames, so the buffer lasts 100 ticks.
    buffer.length = 200;
    auto output = Open(true);
    ASSERT_NE(output, nullptr);
    ASSERT_TRUE(output->Write(&buffer));
    struct Step {
        int advance;
        bool pause, restart;
        std::uint64_t position;
        bool done;
    };
    // In each step the clock moves first, then pause or restart applies. Position holds at 30
    // through the 50 paused ticks, reaches 99 after 69 more with the buffer still unfinished, and
    // stops at 100 although 500 ticks pass.
    const Step steps[] = {
        {30, false, false, 30, false}, {0, true, false, 30, false},   {50, false, false, 30, false},
        {0, false, true, 30, false},   {69, false, false, 99, false}, {500, false, false, 100, true},
    };
    for (const Step& step : steps) {
        platform::AdvanceVirtualClock(static_cast<std::uint32_t>(step.advance));
        if (step.pause) {
            EXPECT_TRUE(output->Pause());
        }
        if (step.restart) {
            EXPECT_TRUE(output->Restart());
        }
        EXPECT_EQ(output->GetPosition(), step.position) << "after " << step.advance;
        EXPECT_EQ(buffer.done.load(), step.done) << "after " << step.advance;
    }
    EXPECT_TRUE(reports.WaitFor(1));
    // Time without data is lost: a new buffer starts playing when it comes.
    platform::PcmBuffer next;
    next.data = buffer.data;
    next.length = 20;
    ASSERT_TRUE(output->Write(&next));
    platform::AdvanceVirtualClock(5);
    // The position runs on across buffers: 100 frames from the first and 5 from this one. The 499
    // ticks that passed after the first ran out add nothing.
    EXPECT_EQ(output->GetPosition(), 105u);
    // next is declared after output and would be destroyed before it, so the output has to give it
    // back here.
    output->Close();
    EXPECT_TRUE(next.done.load()) << "closing takes every buffer back";
    // Read without waiting: the report for a buffer taken back must have arrived by the time Close
    // returns.
    EXPECT_EQ(reports.count.load(), 2);
    EXPECT_FALSE(output->Write(&next));
}

TEST_F(NullAudioOutput, WithoutCallbacksBuffersAreOnlyMarkedDone) {
    std::vector<std::int16_t> samples(10, 1);
    platform::PcmBuffer first, second;
    first.data = second.data = reinterpret_cast<const std::uint8_t*>(samples.data());
    first.length = second.length = 20;
    auto output = Open(false);
    ASSERT_TRUE(output->Write(&first));
    ASSERT_TRUE(output->Write(&second));
    // Each buffer holds 10 frames, so 15 ticks finish the first and leave the second half played.
    platform::AdvanceVirtualClock(15);
    EXPECT_EQ(output->GetPosition(), 15u);
    EXPECT_TRUE(first.done.load());
    EXPECT_FALSE(second.done.load());
    output->Reset();
    EXPECT_TRUE(second.done.load());
    EXPECT_EQ(output->GetPosition(), 0u);
    // The output is destroyed before the count is read, so that a report sent during destruction
    // would be noticed too.
    output.reset();
    EXPECT_EQ(reports.count.load(), 0);
}

TEST_F(NullAudioOutput, CaptureHoldsThePlayedBytesWithTheGain) {
    const std::int16_t samples[4] = {1000, -1000, 32767, -32768};
    platform::PcmBuffer buffer;
    buffer.data = reinterpret_cast<const std::uint8_t*>(samples);
    buffer.length = 8;
    std::vector<std::uint8_t> capture;
    auto output = Open(true, &capture);
    output->SetGain(0x7FFF7FFFu);
    EXPECT_EQ(output->GetGain(), 0x7FFF7FFFu);
    ASSERT_TRUE(output->Write(&buffer));
    // Four frames need 4 ticks. The other 6 must add nothing to the capture, which is why 8 bytes
    // are expected and not 20.
    platform::AdvanceVirtualClock(10);
    output->GetPosition();
    output->Close();
    ASSERT_EQ(capture.size(), 8u);
    std::int16_t played[4];
    std::memcpy(played, capture.data(), 8);
    // Each half of the gain is 0x7FFF, just under half of full scale, and products are cut toward
    // zero. So 1000 gives 499, not 500, and -32768, which lands between -16384 and -16383, gives
    // -16383.
    const std::int16_t expected[4] = {499, -499, 16383, -16383};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(played[i], expected[i]) << i;
}

TEST_F(NullAudioOutput, RefusesFormatsItCannotPlay) {
    platform::UseNullAudioOutput(true);
    // Each format has one bad field: 3 channels, 24 bits a sample, or a rate of 0.
    const platform::PcmFormat bad[] = {{1000, 3, 16}, {1000, 2, 24}, {0, 2, 16}};
    for (const platform::PcmFormat& format : bad) {
        EXPECT_EQ(platform::OpenPcmOutput(format, &Reports::Completion, &reports), nullptr);
    }
}

// Outputs opened one after another share the audio subsystem, which stays up between them: a
// second output opened after the first was closed plays as the first did.
TEST(SdlAudioOutput, PlaysABufferOnTheDummyDriverAgainAfterClosing) {
    // Must precede the first opening, because SDL reads the variable when it starts its audio
    // driver.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::UseAudioDevice();
    for (int round = 0; round < 2; ++round) {
        // Fresh for each round, so a report from the first round cannot satisfy the wait in the
        // second.
        Reports reports;
        auto output = platform::OpenPcmOutput({44100, 2, 16}, &Reports::Completion, &reports);
        // Failure in the first round means the driver is absent; in the second it is the very
        // error this test looks for, so it must not skip.
        if (output == nullptr && round == 0)
            GTEST_SKIP() << "SDL has no dummy audio driver here: the SDL output is not tested";
        ASSERT_NE(output, nullptr) << "the second output did not open";
        std::vector<std::int16_t> samples(2 * 2048, 100);
        platform::PcmBuffer buffer;
        buffer.data = reinterpret_cast<const std::uint8_t*>(samples.data());
        buffer.length = static_cast<std::uint32_t>(samples.size() * 2);
        ASSERT_TRUE(output->Write(&buffer)) << "round " << round;
        EXPECT_TRUE(reports.WaitFor(1)) << "the dummy driver never pulled the buffer in round " << round;
        EXPECT_TRUE(buffer.done.load()) << "round " << round;
        EXPECT_GE(output->GetPosition(), 2048u) << "round " << round;
        output->Close();
        EXPECT_FALSE(output->Write(&buffer)) << "round " << round;
    }
}
