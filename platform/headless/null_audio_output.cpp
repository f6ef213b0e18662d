/*
 * Consumes queued PCM buffers at the pace of the clock, as a device of that sample rate would,
 * without making sound. Advance turns elapsed time into played frames; a worker thread calls it in
 * a loop, and Write, Pause, Restart and GetPosition call it first so that they act on current
 * state. Finished buffers are collected under lock_ and reported after it is released.
 */
#include "platform/headless/null_audio_output.h"

#include <atomic>
#include <algorithm>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/clock.h"
#include "platform/headless/pcm_gain.h"

namespace platform {

namespace {

// Holds only pointers to the buffers and to the capture vector, so both must stay alive while they
// are in use here.
class NullPcmOutput final : public PcmOutput {
public:
    NullPcmOutput(const PcmFormat& format, PcmCompletion completion, void* user, bool callbacks,
                  std::vector<std::uint8_t>* capture)
        : format_(format),
          frameBytes_(format.channels * format.bitsPerSample / 8u),
          completion_(completion),
          user_(user),
          callbacks_(callbacks),
          capture_(capture),
          lastTick_(GetTickCount()) {
        // Started in the constructor's body, when all members have their values, because Run reads
        // them at once.
        thread_ = std::thread([this] { Run(); });
    }
    ~NullPcmOutput() override { Close(); }

    bool Write(PcmBuffer* buffer) override {
        std::lock_guard<std::mutex> guard(lock_);
        if (closed_) return false;
        // Charges the time so far to the buffers already queued; otherwise the new one would lose
        // time that passed before it came.
        Advance();
        buffer->done.store(false);
        queue_.push_back(buffer);
        return true;
    }
    bool Pause() override {
        std::lock_guard<std::mutex> guard(lock_);
        if (closed_) return false;
        Advance();
        paused_ = true;
        return true;
    }
    bool Restart() override {
        std::lock_guard<std::mutex> guard(lock_);
        if (closed_) return false;
        // Still paused at this point, so this only moves lastTick_ to now and the length of the
        // pause is not played afterwards.
        Advance();
        paused_ = false;
        return true;
    }
    // Takes back the finished but unreported buffers first and then the queued ones, which keeps
    // their order. The pause state stays as it was.
    void Reset() override {
        std::deque<PcmBuffer*> taken;
        {
            std::lock_guard<std::mutex> guard(lock_);
            taken.swap(finished_);
            taken.insert(taken.end(), queue_.begin(), queue_.end());
            queue_.clear();
            offset_ = 0;
            position_ = 0;
            carry_ = 0;
            lastTick_ = GetTickCount();
        }
        // Reported without the lock, so that a completion can call Write on this output without a
        // deadlock.
        Report(taken, true);
    }
    std::uint64_t GetPosition() override {
        std::lock_guard<std::mutex> guard(lock_);
        Advance();
        return position_;
    }
    void SetGain(std::uint32_t gain) override { gain_.store(gain); }
    std::uint32_t GetGain() override { return gain_.load(); }
    void Close() override {
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (closed_) return;
            closed_ = true;
        }
        // The lock must be free here, since Run needs it to see closed_. Once the thread has
        // ended, Reset hands back whatever is left.
        thread_.join();
        Reset();
    }

private:
    // Consumes the frames that the time since the last look has played; the buffers it finishes
    // are collected for their reports.
    void Advance() {
        const std::uint32_t now = GetTickCount();
        // The 32-bit subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
        // gives 32.
        const std::uint64_t elapsed = static_cast<std::uint32_t>(now - lastTick_);
        lastTick_ = now;
        if (paused_) return;
        // At 44100 Hz one millisecond is 44100 units: 44 frames, with 100 carried. Ten such steps
        // add up to the missing frame, so the rate does not drift.
        const std::uint64_t units = elapsed * format_.samplesPerSec + carry_;
        std::uint64_t frames = units / 1000;
        carry_ = units % 1000;
        while (!queue_.empty()) {
            PcmBuffer* buffer = queue_.front();
            // A buffer without data skips this block and finishes at once, even when no frames are
            // left to play.
            if (offset_ < buffer->length) {
                if (frames == 0) break;
                const std::uint64_t left = buffer->length - offset_;
                const std::uint64_t bytes = std::min<std::uint64_t>(left, frames * frameBytes_);
                if (capture_ != nullptr) {
                    const std::size_t at = capture_->size();
                    capture_->resize(at + bytes);
                    // The gain is the one in force when the bytes are played, not when they were
                    // written.
                    CopyWithGain(capture_->data() + at, buffer->data + offset_,
                                 static_cast<std::uint32_t>(bytes), format_.channels, format_.bitsPerSample,
                                 gain_.load());
                }
                // Rounded up, so that a last partial frame counts as one: 6 bytes at 4 per frame
                // are 2 frames.
                const std::uint64_t played = (bytes + frameBytes_ - 1) / frameBytes_;
                offset_ += static_cast<std::uint32_t>(bytes);
                position_ += played;
                frames -= std::min(frames, played);
                if (offset_ < buffer->length) break;
            }
            buffer->done.store(true);
            finished_.push_back(buffer);
            queue_.pop_front();
            offset_ = 0;
        }
        // Time without data to play is lost, as on a sound card that runs dry.
        if (queue_.empty()) carry_ = 0;
    }

    // Buffers taken back are marked done here; played ones were marked when they finished, and
    // may already be queued again by the time they are reported.
    void Report(std::deque<PcmBuffer*>& buffers, bool markDone) {
        for (PcmBuffer* buffer : buffers) {
            // Marked before the completion runs, so the callback already sees the buffer as done.
            if (markDone) buffer->done.store(true);
            if (callbacks_ && completion_ != nullptr) completion_(buffer, user_);
        }
    }

    void Run() {
        for (;;) {
            std::deque<PcmBuffer*> finished;
            {
                std::lock_guard<std::mutex> guard(lock_);
                if (closed_) return;
                Advance();
                finished.swap(finished_);
            }
            Report(finished, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    const PcmFormat format_;
    const std::uint32_t frameBytes_;
    const PcmCompletion completion_;
    void* const user_;
    const bool callbacks_;
    std::vector<std::uint8_t>* const capture_;
    std::atomic<std::uint32_t> gain_{0xFFFFFFFFu};

    std::mutex lock_;
    std::deque<PcmBuffer*> queue_;
    std::deque<PcmBuffer*> finished_;  // done, not yet reported
    std::uint32_t offset_ = 0;         // bytes of the first queued buffer played
    std::uint64_t position_ = 0;
    std::uint64_t carry_ = 0;  // rate × ms units below a whole frame
    std::uint32_t lastTick_;
    bool paused_ = false;
    bool closed_ = false;
    std::thread thread_;
};

}  // namespace

std::unique_ptr<PcmOutput> OpenNullPcmOutput(const PcmFormat& format, PcmCompletion completion, void* user,
                                             bool callbacks, std::vector<std::uint8_t>* capture) {
    // Leaves frames of 1, 2 or 4 bytes, so the division by frameBytes_ in Advance never meets
    // zero.
    if ((format.channels != 1 && format.channels != 2) ||
        (format.bitsPerSample != 8 && format.bitsPerSample != 16) || format.samplesPerSec == 0) {
        return nullptr;
    }
    return std::make_unique<NullPcmOutput>(format, completion, user, callbacks, capture);
}

}  // namespace platform
