/*
 * Mixes the channels piece by piece into two halves that take turns: while one plays, the other is
 * mixed up to the matching offset plus a lead. The mixing thread, or AdvanceMemoryStream in memory
 * mode, drives OnTimer, which calls FillHalfBuffer. OnBufferDone or Flush then swaps the halves,
 * clears the spent one's counts and advances basePosition_, from which GetStreamPosition and so
 * ServiceFinished tell which handles have played. Reporting those handles runs source callbacks
 * that may close the mixer, so the mode is checked again afterwards. Nested calls take the device
 * lock again, so it must be re-entrant.
 */
#include "sound/mixer/wave_mixing_server.h"

#include <algorithm>

#include "platform/clock.h"
#include "platform/message_queue.h"
#include "sound/device/sound_messages.h"
#include "sound/mix/mixing_routines.h"

VWaveMixingServer::~VWaveMixingServer() {
    // A failed open may have left the mixing thread running; it calls this mixer's thread
    // procedure, so it ends here, before the device's destructor takes the mixer apart.
    if (IsOpen()) {
        Close();
    } else {
        VWaveOutDevice::Close();
    }
    // Records can outlive the mixer. With the pointer cleared, a record's destructor skips
    // ForgetRecord instead of calling into a mixer that is gone.
    platform::CriticalSectionGuard guard(lock_);
    for (std::int32_t i = 0; i < records_.GetCount(); ++i) records_.GetAt(i)->mixer = nullptr;
    records_.RemoveAll();
}

// At 44100 Hz, 250 ms is 11025 frames; adding 4095 and clearing the low twelve bits gives 12288.
// Zero stays zero, which PrepareOpen rejects.
std::uint32_t VWaveMixingServer::HalfLengthFor(std::uint32_t bufferMs, std::uint32_t samplesPerSec) {
    return ((bufferMs * samplesPerSec) / 1000u + 4095u) & ~4095u;
}

TZKError VWaveMixingServer::PrepareOpen(std::uint32_t bufferMs, std::uint32_t periodMs,
                                        std::uint32_t samplesPerSec, std::uint32_t channels,
                                        std::uint32_t bitsPerSample, WaveFormat* format,
                                        std::uint32_t* half) {
    // Closing comes before the checks, so a call with bad arguments still ends the output that was
    // open.
    if (IsOpen()) Close();
    if (channels != 1 && channels != 2) return kMessageBadChannelCount;
    if (bitsPerSample != 8 && bitsPerSample != 16) return kMessageBadBitDepth;
    const std::uint32_t halfLength = HalfLengthFor(bufferMs, samplesPerSec);
    // Without a rate or a half there is nothing to divide by.
    if (samplesPerSec == 0 || halfLength == 0) return MakeErrorCode(kErrorCodeInvalidParameter);
    *format = MakePcmFormat(samplesPerSec, static_cast<std::uint16_t>(channels),
                            static_cast<std::uint16_t>(bitsPerSample));
    *half = halfLength;
    return nullptr;
}

void VWaveMixingServer::StartHalves(std::uint32_t halfLength, std::uint32_t bufferMs,
                                    std::uint32_t periodMs) {
    halfLength_ = halfLength;
    period_ = std::min(bufferMs, periodMs);
    // The output position of the current half's first frame; each swap of the halves adds one half
    // length.
    basePosition_ = 0;
    currentHalf_ = 0;
}

bool VWaveMixingServer::AllocateHalves() {
    for (std::uint32_t half = 0; half < 2; ++half) {
        halves_[half] = AllocateSoundMemory(std::uint64_t{format_.blockAlign} * halfLength_);
        if (!halves_[half]) return false;
        FillSilence(format_, halves_[half].get(), halfLength_);
        // Counting the silence as mixed keeps OnTimer off both halves until a swap sets a count
        // back to zero.
        fillCount_[half] = halfLength_;
    }
    return true;
}

TZKError VWaveMixingServer::OpenWaveOut(std::uint32_t bufferMs, std::uint32_t periodMs,
                                        std::uint32_t samplesPerSec, std::uint32_t channels,
                                        std::uint32_t bitsPerSample) {
    WaveFormat format;
    std::uint32_t halfLength;
    if (TZKError error =
            PrepareOpen(bufferMs, periodMs, samplesPerSec, channels, bitsPerSample, &format, &halfLength)) {
        return error;
    }
    // The device's callback thread runs this mixer's thread procedure.
    if (TZKError error = Open(format)) return error;
    SoundDeviceLock lock(this);
    StartHalves(halfLength, bufferMs, periodMs);
    headerReturned_[0] = headerReturned_[1] = 0;
    closing_ = false;
    closeEvent_.Reset();
    completionMode_.store(0);
    if (!AllocateHalves()) {
        VWaveOutDevice::Close();
        return MakeErrorCode(kErrorCodeGeneral);
    }
    // Both halves are queued while the output is paused, so the second is already in place when
    // the first begins. Half 0 goes first to match currentHalf_.
    output_->Pause();
    for (std::uint32_t half = 0; half < 2; ++half) {
        headers_[half].data = halves_[half].get();
        headers_[half].length = format_.blockAlign * halfLength_;
        output_->Write(&headers_[half]);
    }
    output_->Restart();
    startTime_ = platform::GetTickCount();
    pauseTime_ = 0;
    // Set only after the failure return above, which therefore leaves the mixer closed.
    mode_ = Mode::kWaveOut;
    return nullptr;
}

TZKError VWaveMixingServer::OpenMemoryStream(VStreamBuffer* sink, std::uint32_t bufferMs,
                                             std::uint32_t periodMs, std::uint32_t samplesPerSec,
                                             std::uint32_t channels, std::uint32_t bitsPerSample) {
    WaveFormat format;
    std::uint32_t halfLength;
    if (TZKError error =
            PrepareOpen(bufferMs, periodMs, samplesPerSec, channels, bitsPerSample, &format, &halfLength)) {
        return error;
    }
    if (sink == nullptr) return MakeErrorCode(kErrorCodeInvalidParameter);
    SoundDeviceLock lock(this);
    StartHalves(halfLength, bufferMs, periodMs);
    format_ = format;
    if (!AllocateHalves()) {
        // When allocation fails, only half 0 can still hold memory.
        halves_[0].reset();
        format_ = WaveFormat{};
        return MakeErrorCode(kErrorCodeGeneral);
    }
    startTime_ = platform::GetTickCount();
    pauseTime_ = 0;
    volume_[0] = volume_[1] = 0xFFFF;
    sink_ = sink;
    sinkPosition_ = 0;
    mode_ = Mode::kMemory;
    return nullptr;
}

std::int32_t VWaveMixingServer::AdvanceMemoryStream(std::uint32_t frames) {
    SoundDeviceLock lock(this);
    if (mode_ != Mode::kMemory) return 1;
    // Steps end at the half's end so that no frame is counted past a swap. With halves of 4096,
    // position 4000 and 200 frames to pass, the first step is 96, the half is flushed, and the
    // second step is 104. OnTimer must run before Flush, because it completes both halves when the
    // position reaches the end. A callback may close the mixer on the way, which ends the loop.
    while (frames > 0 && mode_ == Mode::kMemory) {
        const std::uint32_t step = std::min(frames, halfLength_ - sinkPosition_);
        sinkPosition_ += step;
        OnTimer();
        if (mode_ == Mode::kMemory && sinkPosition_ == halfLength_) Flush();
        frames -= step;
    }
    return 0;
}

void VWaveMixingServer::Flush() {
    const std::uint32_t old = currentHalf_;
    sink_->Write(HalfAt(old, 0), format_.blockAlign * halfLength_);
    currentHalf_ = 1 - old;
    // Zero counts make the mix and every channel's copy start again at the first frame of the
    // spent half.
    fillCount_[old] = 0;
    for (std::int32_t i = 0; i < channels_.GetCount(); ++i) channels_.GetAt(i)->halfCount[old] = 0;
    basePosition_ += halfLength_;
    sinkPosition_ = 0;
}

std::uint32_t VWaveMixingServer::EstimatePlayOffset(std::uint32_t leadMs) const {
    // Memory mode plays exactly where the sink has got to.
    if (mode_ == Mode::kMemory) return sinkPosition_;
    // The unsigned 32-bit difference stays right when the tick count wraps. With 100 ms elapsed
    // and a lead of 33 at 44100 Hz, 133 ms is 5865 frames, rounded up to a multiple of 8: 5872.
    // The result may exceed a half, so callers clamp it.
    const std::uint64_t elapsed =
        static_cast<std::uint32_t>(platform::GetTickCount() - startTime_) + std::uint64_t{leadMs};
    const std::uint64_t frames = ((elapsed * format_.samplesPerSec / 1000) + 7) & ~std::uint64_t{7};
    return frames > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(frames);
}

std::uint32_t VWaveMixingServer::ThreadProc() {
    for (;;) {
        // A period without messages is a timer tick.
        if (platform::WaitForEventsOrMessage(nullptr, 0, period_.load()) == platform::kWaitTimeout) {
            OnTimerTick();
            continue;
        }
        platform::Message message;
        while (platform::PeekMessage(&message, {}, true)) {
            if (message.code == platform::kMessageQuit) return 0;
            if (message.target == 0 && message.code == kMessageBufferDone) {
                // Once polling has taken over, a late completion is dropped, since handling it as
                // well would swap the halves twice for one buffer. The first completion handled
                // here sets the mode to 1, which turns polling off in OnTimerTick.
                if (completionMode_.load() != -1) {
                    OnBufferDone(reinterpret_cast<platform::PcmBuffer*>(message.wParam));
                    completionMode_.store(1);
                }
            } else {
                platform::DispatchMessage(message);
            }
        }
    }
}

void VWaveMixingServer::OnTimerTick() {
    OnTimer();
    SoundDeviceLock lock(this);
    if (mode_ != Mode::kWaveOut) return;
    // An output that never reports completions is found out once both halves are done; from then
    // on the half that plays is polled.
    platform::PcmBuffer* current = &headers_[currentHalf_];
    const std::int32_t completion = completionMode_.load();
    if (completion == -1 && current->done.load()) {
        OnBufferDone(current);
    } else if (completion == 0 && headers_[0].done.load() && headers_[1].done.load()) {
        // Both halves are done, but the current one ended first and is handled first. The swap
        // makes the other half current, and a later tick finds it through the polling branch.
        OnBufferDone(current);
        completionMode_.store(-1);
    }
}

void VWaveMixingServer::OnBufferDone(platform::PcmBuffer* buffer) {
    SoundDeviceLock lock(this);
    const int returned = buffer == &headers_[0] ? 0 : (buffer == &headers_[1] ? 1 : -1);
    if (returned < 0) return;
    // While closing, a returned half must not be queued again. It is only marked, and the second
    // mark releases the wait in Close.
    if (mode_ != Mode::kWaveOut || closing_) {
        headerReturned_[returned] = 1;
        if (headerReturned_[0] != 0 && headerReturned_[1] != 0) closeEvent_.Set();
        return;
    }
    const auto half = static_cast<std::uint32_t>(returned);
    currentHalf_ = 1 - half;
    fillCount_[half] = 0;
    for (std::int32_t i = 0; i < channels_.GetCount(); ++i) channels_.GetAt(i)->halfCount[half] = 0;
    // The other half is playing from now on, so whatever is missing in it is mixed before anything
    // else.
    if (fillCount_[currentHalf_] < halfLength_)
        FillHalfBuffer(currentHalf_, halfLength_ - fillCount_[currentHalf_]);
    if (mode_ != Mode::kWaveOut) return;
    // The returned half is queued before it is mixed and then filled in place while the other half
    // plays. Its first portion is just the lead, because startTime_ has been reset: 33 ms at 44100
    // Hz gives 1456 frames.
    output_->Write(&headers_[half]);
    basePosition_ += halfLength_;
    startTime_ = platform::GetTickCount();
    FillHalfBuffer(half, std::min(halfLength_, EstimatePlayOffset(kMixLeadMs)));
}

void VWaveMixingServer::OnTimer() {
    SoundDeviceLock lock(this);
    if (!IsOpen()) return;
    if (mode_ == Mode::kDirectSound) {
        ServiceChannelBuffers();
        return;
    }
    const std::uint32_t current = currentHalf_;
    if (fillCount_[current] < halfLength_) FillHalfBuffer(current, halfLength_ - fillCount_[current]);
    if (!IsOpen()) return;
    const std::uint32_t other = 1 - currentHalf_;
    // The offset is measured in the current half but applied to the other one, so the other half
    // is full by the time the current one ends.
    const std::uint32_t reach = std::min(halfLength_, EstimatePlayOffset(kMixLeadMs));
    if (fillCount_[other] < reach) FillHalfBuffer(other, reach - fillCount_[other]);
}

void VWaveMixingServer::FillHalfBuffer(std::uint32_t half, std::int64_t frames) {
    // The request is cut to the room left in the half; zero or negative counts do nothing.
    frames = std::min<std::int64_t>(frames, std::int64_t{halfLength_} - fillCount_[half]);
    if (frames <= 0) return;
    const std::uint32_t offset = fillCount_[half];
    const auto count = static_cast<std::uint32_t>(frames);
    FillSilence(format_, HalfAt(half, offset), count);
    // Walking backwards keeps the remaining indexes valid when ServiceFinished removes the channel
    // just handled.
    for (std::int32_t i = channels_.GetCount() - 1; i >= 0 && IsOpen(); --i) {
        MixingChannel* channel = channels_.GetAt(i);
        if (channel == nullptr) continue;  // a source's callback took channels out
        if (channel->paused == 0) {
            // The frames go into the channel's own copy first and are mixed from there. If fewer
            // than count arrive, the rest of the stretch keeps its silence.
            const std::uint32_t got = ReadSamples(channel, static_cast<std::int32_t>(half), offset, count);
            if (got != 0 && IsOpen()) {
                MixSamples(format_, HalfAt(half, offset),
                           channel->halfCopy[half].get() + std::size_t{offset} * format_.blockAlign,
                           channel->source->volume, got);
            }
        }
        if (IsOpen()) ServiceFinished(channel);
    }
    // Close has zeroed the counts, so a mixer closed by a callback must not have them raised
    // again.
    if (IsOpen()) fillCount_[half] += count;
}

// Handles go back in two visits: the first marks a handle whose end has been passed, the next
// reports it. With ends at 1000 and 2000 and a position of 1500, this visit marks the first handle
// and leaves the second alone. The channel stays in the mix until its last finished handle has
// been reported.
void VWaveMixingServer::ServiceFinished(MixingChannel* channel) {
    const std::uint64_t position = GetStreamPosition(channel->source);
    for (std::int32_t j = 0; j < channel->finished.GetCount();) {
        SoundBufferHandle* handle = channel->finished.GetAt(j);
        if (handle->user == SoundBufferHandle::kPassed) {
            channel->finished.RemoveAt(j);
            ReportHandle(channel->source, handle);
            continue;
        }
        if (position >= handle->endPosition) handle->user = SoundBufferHandle::kPassed;
        ++j;
    }
    if (channel->current == nullptr && channel->finished.GetCount() == 0) RemoveChannel(channel);
}

void VWaveMixingServer::ReportHandle(VWaveStreamBuffer* source, SoundBufferHandle* handle) {
    // The source is told before the release, while the handle is still valid. If it closes the
    // mixer in this call, ReleaseBuffer returns at its open check, as Close has freed the handles.
    source->OnBufferPlayed(handle, handle->data, handle->length);
    ReleaseBuffer(handle);
}

void VWaveMixingServer::RemoveChannel(MixingChannel* channel) {
    // A channel that has already left the list is accepted, so Close can call this after
    // StopStream. The record stays in records_.
    const std::int32_t index = channels_.Find(channel);
    if (index >= 0) channels_.RemoveAt(index);
    if (channel->buffer) channel->buffer->Stop();
}

void VWaveMixingServer::ForgetRecord(MixingChannel* channel) {
    platform::CriticalSectionGuard guard(lock_);
    RemoveChannel(channel);
    const std::int32_t index = records_.Find(channel);
    if (index >= 0) records_.RemoveAt(index);
}

std::uint64_t VWaveMixingServer::GetStreamPosition(VWaveStreamBuffer* source) {
    SoundDeviceLock lock(this);
    MixingChannel* channel = IsOpen() ? RecordOf(source) : nullptr;
    if (channel == nullptr) return 0;
    std::uint64_t position;
    if (channel->paused != 0) {
        position = channel->keptPosition;
    } else if (mode_ == Mode::kDirectSound) {
        position =
            channel->buffer ? ChannelBufferPosition(channel, channel->buffer->GetCurrentPosition()) : 0;
    } else {
        // Positions are in output frames up to the last line. With a base of 12288, 100 ms played
        // at 44100 Hz and a start at 7878, the channel is at 12288 + 4410 - 7878 = 8820, which for
        // a 22050 Hz source is 4410 of its own frames. A channel whose start lies ahead is at 0.
        std::uint64_t played = sinkPosition_;
        if (mode_ == Mode::kWaveOut) {
            // A paused output is read at the moment of its pause, so positions stand still.
            const std::uint32_t now = pauseTime_ != 0 ? pauseTime_ : platform::GetTickCount();
            played =
                std::uint64_t{static_cast<std::uint32_t>(now - startTime_)} * format_.samplesPerSec / 1000;
        }
        played += basePosition_;
        position = played >= channel->startPosition ? played - channel->startPosition : 0;
    }
    return position * channel->format.samplesPerSec / format_.samplesPerSec;
}

SoundBufferHandle* VWaveMixingServer::PrepareBuffer(VWaveStreamBuffer* source, const void* data,
                                                    std::uint32_t length) {
    // Null data is accepted only for an empty buffer.
    if (!IsOpen() || (data == nullptr && length != 0)) return nullptr;
    return AddHandle(source, data, length);
}

TZKError VWaveMixingServer::ReleaseBuffer(SoundBufferHandle* handle) {
    if (!IsOpen()) return kMessageDeviceNotOpen;
    return FreeHandle(handle) ? nullptr : kMessageBadHandleRelease;
}

TZKError VWaveMixingServer::Pause() {
    SoundDeviceLock lock(this);
    if (!IsOpen()) return kMessageDeviceNotOpen;
    if (mode_ == Mode::kDirectSound) softDevice_->Stop();
    if (mode_ != Mode::kWaveOut) return nullptr;
    if (!output_->Pause()) return MakeErrorCode(kErrorCodeGeneral);
    paused_ = true;
    pauseTime_ = platform::GetTickCount();
    // Zero means not paused, so a pause at tick 0 is stored as 1.
    if (pauseTime_ == 0) pauseTime_ = 1;
    return nullptr;
}

TZKError VWaveMixingServer::Restart() {
    SoundDeviceLock lock(this);
    if (!IsOpen()) return kMessageDeviceNotOpen;
    if (mode_ == Mode::kDirectSound) softDevice_->Play();
    if (mode_ != Mode::kWaveOut) return nullptr;
    if (paused_) {
        // A failed restart returns with the pause state intact, so the call can be repeated.
        if (!output_->Restart()) return MakeErrorCode(kErrorCodeGeneral);
        paused_ = false;
    }
    if (pauseTime_ != 0) {
        // Moving the start by the length of the pause leaves the elapsed time unchanged: started
        // at 1000, paused at 1500 and resumed at 4500, the start becomes 4000 and 500 ms have
        // still passed.
        startTime_ += platform::GetTickCount() - pauseTime_;
        pauseTime_ = 0;
    }
    return nullptr;
}

std::int32_t VWaveMixingServer::SetVolume(std::uint32_t left, std::uint32_t right) {
    SoundDeviceLock lock(this);
    volume_[0] = std::min(left, 0xFFFFu);
    volume_[1] = std::min(right, 0xFFFFu);
    // Left fills the low 16 bits and right the high ones: 0x8000 and 0xFFFF give 0xFFFF8000.
    if (mode_ == Mode::kWaveOut) output_->SetGain(volume_[0] | volume_[1] << 16);
    if (mode_ == Mode::kDirectSound) {
        for (std::int32_t i = 0; i < channels_.GetCount(); ++i) UpdateChannelVolume(channels_.GetAt(i));
    }
    return 0;
}

void VWaveMixingServer::Close() {
    {
        SoundDeviceLock lock(this);
        if (mode_ == Mode::kWaveOut) {
            // The sources get no notice: their handles go with the device's list.
            closing_ = true;
            // closing_ has to be set before the reset, or halves that come back would be mixed and
            // queued again.
            output_->Reset();
            channels_.RemoveAll();
        } else if (mode_ == Mode::kDirectSound) {
            // The top channel is fetched anew each time because stopping a stream can change the
            // list; RemoveChannel then makes sure the loop advances.
            while (MixingChannel* channel = channels_.GetFromTop(0)) {
                StopStream(channel->source);
                RemoveChannel(channel);
            }
        } else if (mode_ == Mode::kMemory) {
            while (MixingChannel* channel = channels_.GetFromTop(0)) {
                StopStream(channel->source);
                RemoveChannel(channel);
            }
            // The current half and then the other one reach the sink.
            Flush();
            Flush();
            sink_ = nullptr;
        }
    }
    // Halves reported through completions come back on the mixing thread; wait for them a bounded
    // time outside the lock. The output reads neither half after its reset.
    if (mode_ == Mode::kWaveOut && completionMode_.load() == 1) {
        // The limit is the playing time of both halves: 12288 frames each at 44100 Hz gives 557
        // ms. OnBufferDone needs the lock to mark a half, so holding it here would block the very
        // event awaited.
        closeEvent_.Wait(2000 * halfLength_ / format_.samplesPerSec);
    }
    {
        SoundDeviceLock lock(this);
        closeEvent_.Reset();
        headerReturned_[0] = headerReturned_[1] = 0;
        mode_ = Mode::kClosed;
        channels_.RemoveAll();
        for (std::uint32_t half = 0; half < 2; ++half) {
            halves_[half].reset();
            fillCount_[half] = 0;
        }
        completionMode_.store(0);
        halfLength_ = 0;
        format_ = WaveFormat{};
        // The buffers go before the device that mixes them.
        for (std::int32_t i = 0; i < records_.GetCount(); ++i) records_.GetAt(i)->buffer.reset();
        softDevice_.reset();
    }
    // The base close ends the mixing thread, whose steps take the lock, so it runs after the lock
    // is released.
    VWaveOutDevice::Close();
    FreeAllHandles();
}
