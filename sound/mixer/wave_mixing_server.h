// The software mixer through which the system's sounds play. Sources talk to it as to any device:
// they prepare handles for their data and queue them; the mixer reads them through per-source
// channels, converts them to the output format and mixes every channel into two half buffers that
// alternate. Every mixing step is incremental: a half is mixed only as far as the play position
// (plus a lead) has come, and each channel keeps a copy of its frames in each half so that volume
// changes and pauses cost only the unplayed part.
//
// In waveOut mode the two halves alternate on the PCM output, and the mixing thread mixes on a
// timer of the mixing period. Memory mode renders the mix into a byte stream: nothing plays, and
// time passes only when the owner advances the output.
#pragma once
#include <atomic>
#include <cstdint>

#include "foundation/stream/stream_buffer.h"
#include "sound/device/soft_sound_device.h"
#include "sound/device/wave_out_device.h"
#include "sound/mix/sound_memory.h"
#include "sound/mix/wave_format.h"
#include "sound/mixer/mixing_channel.h"

class VWaveMixingServer : public VWaveOutDevice {
    TZK_DECLARE_CLASS(VWaveMixingServer, VWaveOutDevice)
public:
    // Lead in ms ahead of the play position for mixing steps, pauses and volume changes, and for a
    // new channel started through PlayBuffer.
    static constexpr std::uint32_t kMixLeadMs = 33;
    static constexpr std::uint32_t kPlayLeadMs = 66;
    static constexpr std::uint32_t kDefaultPeriodMs = 33;

    VWaveMixingServer() = default;
    ~VWaveMixingServer() override;

    // Opens waveOut mode: halves of bufferMs (rounded up to whole blocks of 4096 frames) alternate on
    // the PCM output, mixed every periodMs (at most bufferMs).
    TZKError OpenWaveOut(std::uint32_t bufferMs, std::uint32_t periodMs, std::uint32_t samplesPerSec,
                         std::uint32_t channels, std::uint32_t bitsPerSample);

    // Opens DirectSound mode: every source that plays gets its own buffer of two halves in the
    // output format, mixed in software with its volume and pan.
    TZKError OpenDirectSound(std::uint32_t bufferMs, std::uint32_t periodMs, std::uint32_t samplesPerSec,
                             std::uint32_t channels, std::uint32_t bitsPerSample);
    // Opens memory mode: the mix of bufferMs (rounded up to whole blocks of 4096 frames) per half is
    // appended to the sink, which stays the caller's.
    TZKError OpenMemoryStream(VStreamBuffer* sink, std::uint32_t bufferMs, std::uint32_t periodMs,
                              std::uint32_t samplesPerSec, std::uint32_t channels,
                              std::uint32_t bitsPerSample);
    // Lets `frames` output frames pass: they are mixed and, half by half, appended to the sink. 0, or
    // 1 when the mixer is not in memory mode.
    std::int32_t AdvanceMemoryStream(std::uint32_t frames);

    // Queues the handle on the source's channel; a new channel starts leadMs after the estimated play
    // position.
    TZKError QueueBuffer(VWaveStreamBuffer* source, SoundBufferHandle* handle, std::uint32_t leadMs);
    // The periodic mixing step: completes the half that plays and mixes the next one as far as the
    // play position has advanced, plus the lead.
    void OnTimer();

    void Close() override;
    SoundBufferHandle* PrepareBuffer(VWaveStreamBuffer* source, const void* data,
                                     std::uint32_t length) override;
    TZKError ReleaseBuffer(SoundBufferHandle* handle) override;
    TZKError PlayBuffer(VWaveStreamBuffer* source, SoundBufferHandle* handle) override;
    TZKError StopStream(VWaveStreamBuffer* source) override;
    TZKError PauseStream(VWaveStreamBuffer* source) override;
    TZKError RestartStream(VWaveStreamBuffer* source) override;
    TZKError Pause() override;
    TZKError Restart() override;
    std::uint64_t GetStreamPosition(VWaveStreamBuffer* source) override;
    std::int32_t SetVolume(std::uint32_t left, std::uint32_t right) override;
    TZKError SetStreamVolume(VWaveStreamBuffer* source, const float* volumes) override;
    // The mixing thread: a timer of the mixing period and the output's completions.
    std::uint32_t ThreadProc() override;
    // A half came back from the output.
    void OnBufferDone(platform::PcmBuffer* buffer) override;
    // The mixing thread runs at the highest priority.
    platform::ThreadPriority GetThreadPriority() const override { return platform::ThreadPriority::kHighest; }

    bool IsOpen() const { return mode_ != Mode::kClosed; }
    const WaveFormat& GetOutputFormat() const { return format_; }
    // 0 while undecided, 1 when the output reports completions, -1 when they are polled.
    std::int32_t GetCompletionMode() const { return completionMode_.load(); }
    // Frames per half buffer.
    std::uint32_t GetHalfLength() const { return halfLength_; }
    std::uint32_t GetPeriod() const { return period_.load(); }
    std::int32_t GetChannelCount() const {
        platform::CriticalSectionGuard guard(lock_);
        return channels_.GetCount();
    }
    // The source's channel while it is in the mix, else null.
    MixingChannel* FindChannel(const VWaveStreamBuffer* source) const;

private:
    friend class MixingChannel;
    enum class Mode { kClosed, kWaveOut, kDirectSound, kMemory };

    // Closes an open output and checks the arguments of opening: the output format and half length.
    TZKError PrepareOpen(std::uint32_t bufferMs, std::uint32_t periodMs, std::uint32_t samplesPerSec,
                         std::uint32_t channels, std::uint32_t bitsPerSample, WaveFormat* format,
                         std::uint32_t* half);
    // The half length, the period and the first position of a new output.
    void StartHalves(std::uint32_t halfLength, std::uint32_t bufferMs, std::uint32_t periodMs);
    // Allocates both halves silent and counted full.
    bool AllocateHalves();
    // The timer step of the mixing thread, with polling of completions that never come.
    void OnTimerTick();
    // DirectSound mode: a channel's buffer is filled with two halves from its kept position and
    // played; one half of it is written; its volume and pan follow the source and the device; its
    // position in output frames from the cursor; the timer step services every buffer.
    void StartChannelBuffer(MixingChannel* channel);
    bool WriteChannelHalf(MixingChannel* channel, std::uint32_t half);
    void UpdateChannelVolume(MixingChannel* channel);
    std::uint64_t ChannelBufferPosition(MixingChannel* channel, std::uint32_t cursor) const;
    void ServiceChannelBuffers();
    void PauseChannelBuffer(MixingChannel* channel);
    // Half length for a buffering time: the frame count rounded up to a multiple of 4096.
    static std::uint32_t HalfLengthFor(std::uint32_t bufferMs, std::uint32_t samplesPerSec);
    // The offset of the play position in the current half, plus the lead.
    std::uint32_t EstimatePlayOffset(std::uint32_t leadMs) const;
    std::uint8_t* HalfAt(std::uint32_t half, std::uint32_t frame) const {
        return halves_[half].get() + std::size_t{frame} * format_.blockAlign;
    }

    void FillHalfBuffer(std::uint32_t half, std::int64_t frames);
    // Reads up to `count` output frames of the channel into its copy of the half at the offset (or,
    // for half -1, ahead into its pending queue). The frames obtained.
    std::uint32_t ReadSamples(MixingChannel* channel, std::int32_t half, std::uint32_t offset,
                              std::uint32_t count);
    // Reads from the channel's handles into dest; the frames produced. `before` frames already went
    // to the destination in this call.
    std::uint32_t ReadFromHandles(MixingChannel* channel, std::uint8_t* dest, std::uint32_t wanted,
                                  std::uint32_t before);
    // Reads from the handles of a channel that decodes another coding.
    std::uint32_t ReadDecoded(MixingChannel* channel, std::uint8_t* dest, std::uint32_t wanted,
                              std::uint32_t before);
    // The output frames that so many input frames give without reading past them.
    std::uint32_t FramesFromInput(const WaveFormat& input, std::uint32_t inputFrames) const;
    // The current handle has been read: its end position is that of `delivered` output frames; the
    // next handle becomes current.
    void FinishHandle(MixingChannel* channel, std::uint64_t delivered);
    // Reads and mixes the channel into the half from the offset up to the half's fill count.
    void MixChannelInto(MixingChannel* channel, std::uint32_t half, std::uint32_t offset);
    // Reports handles whose end has been passed and drops a channel that has nothing left.
    void ServiceFinished(MixingChannel* channel);
    TZKError OpenChannel(MixingChannel* channel);
    bool ReopenChannel(MixingChannel* channel);
    // The channel's record from the source when it belongs to this mixer.
    MixingChannel* RecordOf(const VWaveStreamBuffer* source) const;
    void RemoveChannel(MixingChannel* channel);
    // Gives the handle back to its source and releases it.
    void ReportHandle(VWaveStreamBuffer* source, SoundBufferHandle* handle);
    void Flush();
    // A record made by this mixer is being destroyed.
    void ForgetRecord(MixingChannel* channel);

    Mode mode_ = Mode::kClosed;
    std::uint32_t halfLength_ = 0;
    std::uint64_t basePosition_ = 0;
    std::uint32_t currentHalf_ = 0;
    SoundMemory halves_[2];
    std::uint32_t fillCount_[2] = {0, 0};
    // Read by the mixing thread's loop without the lock.
    std::atomic<std::uint32_t> period_{kDefaultPeriodMs};
    // waveOut mode: when the current half began to play, when the output was paused (0: not).
    std::uint32_t startTime_ = 0;
    std::uint32_t pauseTime_ = 0;
    platform::PcmBuffer headers_[2];
    // Set when a half came back after closing began; both back sets the close event.
    std::uint32_t headerReturned_[2] = {1, 1};
    bool closing_ = false;
    platform::Event closeEvent_{false, true};
    std::atomic<std::int32_t> completionMode_{0};
    VStreamBuffer* sink_ = nullptr;
    std::uint32_t sinkPosition_ = 0;
    VTypedPtrArray<MixingChannel> channels_;
    std::unique_ptr<VSoftSoundDevice> softDevice_;
    // Every record this mixer made that still exists; they are told when the mixer goes.
    VTypedPtrArray<MixingChannel> records_;
};
