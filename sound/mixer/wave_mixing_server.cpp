#include "sound/mixer/wave_mixing_server.h"

#include <algorithm>

#include "sound/device/sound_messages.h"
#include "sound/mix/mixing_routines.h"

VWaveMixingServer::~VWaveMixingServer() {
    if (IsOpen()) Close();
    platform::CriticalSectionGuard guard(lock_);
    for (std::int32_t i = 0; i < records_.GetCount(); ++i) records_.GetAt(i)->mixer = nullptr;
    records_.RemoveAll();
}

std::uint32_t VWaveMixingServer::HalfLengthFor(std::uint32_t bufferMs, std::uint32_t samplesPerSec) {
    return ((bufferMs * samplesPerSec) / 1000u + 4095u) & ~4095u;
}

TZKError VWaveMixingServer::OpenMemoryStream(VStreamBuffer* sink, std::uint32_t bufferMs,
                                             std::uint32_t periodMs, std::uint32_t samplesPerSec,
                                             std::uint32_t channels, std::uint32_t bitsPerSample) {
    if (IsOpen()) Close();
    if (channels != 1 && channels != 2) return kMessageBadChannelCount;
    if (bitsPerSample != 8 && bitsPerSample != 16) return kMessageBadBitDepth;
    const std::uint32_t halfLength = HalfLengthFor(bufferMs, samplesPerSec);
    // Without a sink, a rate or a half there is nothing to render into or to divide by.
    if (sink == nullptr || samplesPerSec == 0 || halfLength == 0)
        return MakeErrorCode(kErrorCodeInvalidParameter);
    const WaveFormat format = MakePcmFormat(samplesPerSec, static_cast<std::uint16_t>(channels),
                                            static_cast<std::uint16_t>(bitsPerSample));
    SoundMemory halves[2] = {AllocateSoundMemory(std::uint64_t{format.blockAlign} * halfLength),
                             AllocateSoundMemory(std::uint64_t{format.blockAlign} * halfLength)};
    if (!halves[0] || !halves[1]) return MakeErrorCode(kErrorCodeGeneral);
    platform::CriticalSectionGuard guard(lock_);
    format_ = format;
    halfLength_ = halfLength;
    period_ = std::min(bufferMs, periodMs);
    basePosition_ = 0;
    currentHalf_ = 0;
    for (std::uint32_t half = 0; half < 2; ++half) {
        halves_[half] = std::move(halves[half]);
        FillSilence(format_, halves_[half].get(), halfLength_);
        fillCount_[half] = halfLength_;
    }
    volume_[0] = volume_[1] = 0xFFFF;
    sink_ = sink;
    sinkPosition_ = 0;
    mode_ = Mode::kMemory;
    return nullptr;
}

std::int32_t VWaveMixingServer::AdvanceMemoryStream(std::uint32_t frames) {
    SoundDeviceLock lock(this);
    if (mode_ != Mode::kMemory) return 1;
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
    fillCount_[old] = 0;
    for (std::int32_t i = 0; i < channels_.GetCount(); ++i) channels_.GetAt(i)->halfCount[old] = 0;
    basePosition_ += halfLength_;
    sinkPosition_ = 0;
}

std::uint32_t VWaveMixingServer::EstimatePlayOffset(std::uint32_t leadMs) const {
    // Memory mode plays exactly where the sink has got to.
    return sinkPosition_;
}

void VWaveMixingServer::OnTimer() {
    SoundDeviceLock lock(this);
    if (!IsOpen()) return;
    const std::uint32_t current = currentHalf_;
    if (fillCount_[current] < halfLength_) FillHalfBuffer(current, halfLength_ - fillCount_[current]);
    if (!IsOpen()) return;
    const std::uint32_t other = 1 - currentHalf_;
    const std::uint32_t reach = std::min(halfLength_, EstimatePlayOffset(kMixLeadMs));
    if (fillCount_[other] < reach) FillHalfBuffer(other, reach - fillCount_[other]);
}

void VWaveMixingServer::FillHalfBuffer(std::uint32_t half, std::int64_t frames) {
    frames = std::min<std::int64_t>(frames, std::int64_t{halfLength_} - fillCount_[half]);
    if (frames <= 0) return;
    const std::uint32_t offset = fillCount_[half];
    const auto count = static_cast<std::uint32_t>(frames);
    FillSilence(format_, HalfAt(half, offset), count);
    for (std::int32_t i = channels_.GetCount() - 1; i >= 0 && IsOpen(); --i) {
        MixingChannel* channel = channels_.GetAt(i);
        if (channel == nullptr) continue;  // a source's callback took channels out
        if (channel->paused == 0) {
            const std::uint32_t got = ReadSamples(channel, static_cast<std::int32_t>(half), offset, count);
            if (got != 0 && IsOpen()) {
                MixSamples(format_, HalfAt(half, offset),
                           channel->halfCopy[half].get() + std::size_t{offset} * format_.blockAlign,
                           channel->source->volume, got);
            }
        }
        if (IsOpen()) ServiceFinished(channel);
    }
    if (IsOpen()) fillCount_[half] += count;
}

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
    source->OnBufferPlayed(handle, handle->data, handle->length);
    ReleaseBuffer(handle);
}

void VWaveMixingServer::RemoveChannel(MixingChannel* channel) {
    const std::int32_t index = channels_.Find(channel);
    if (index >= 0) channels_.RemoveAt(index);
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
    } else {
        const std::uint64_t played = basePosition_ + sinkPosition_;
        position = played >= channel->startPosition ? played - channel->startPosition : 0;
    }
    return position * channel->format.samplesPerSec / format_.samplesPerSec;
}

SoundBufferHandle* VWaveMixingServer::PrepareBuffer(VWaveStreamBuffer* source, const void* data,
                                                    std::uint32_t length) {
    if (!IsOpen() || (data == nullptr && length != 0)) return nullptr;
    return AddHandle(source, data, length);
}

TZKError VWaveMixingServer::ReleaseBuffer(SoundBufferHandle* handle) {
    if (!IsOpen()) return kMessageDeviceNotOpen;
    return FreeHandle(handle) ? nullptr : kMessageBadHandleRelease;
}

TZKError VWaveMixingServer::Pause() {
    return IsOpen() ? nullptr : kMessageDeviceNotOpen;
}

TZKError VWaveMixingServer::Restart() {
    return IsOpen() ? nullptr : kMessageDeviceNotOpen;
}

std::int32_t VWaveMixingServer::SetVolume(std::uint32_t left, std::uint32_t right) {
    SoundDeviceLock lock(this);
    volume_[0] = std::min(left, 0xFFFFu);
    volume_[1] = std::min(right, 0xFFFFu);
    return 0;
}

void VWaveMixingServer::Close() {
    SoundDeviceLock lock(this);
    if (mode_ == Mode::kMemory) {
        while (MixingChannel* channel = channels_.GetFromTop(0)) {
            StopStream(channel->source);
            RemoveChannel(channel);
        }
        // The current half and then the other one reach the sink.
        Flush();
        Flush();
        sink_ = nullptr;
    }
    mode_ = Mode::kClosed;
    channels_.RemoveAll();
    for (std::uint32_t half = 0; half < 2; ++half) {
        halves_[half].reset();
        fillCount_[half] = 0;
    }
    FreeAllHandles();
    format_ = WaveFormat{};
    halfLength_ = 0;
}
