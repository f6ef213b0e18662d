// DirectSound mode of the mixer: every channel plays from its own buffer of two halves, which the
// mixing thread refills half by half as the buffer's cursor leaves each; the software device
// mixes the buffers with their volume and pan.
#include <algorithm>

#include "sound/device/sound_messages.h"
#include "sound/mix/mixing_routines.h"
#include "sound/mixer/wave_mixing_server.h"

// Opens the mode and keeps each channel's buffer filled and its play position known.
// OpenDirectSound starts the thread first and then sets softDevice_, format_ and mode_ under one
// lock, so another holder of the lock sees all of them or none. StartChannelBuffer writes both
// halves and starts playing, and ServiceChannelBuffers refills the half named by nextHalf and
// hands back finished handles. PauseChannelBuffer returns unplayed frames to pending, from which
// the next start reads. The position rests on bufferBase, the output frames played before the
// present cycle of the buffer.
TZKError VWaveMixingServer::OpenDirectSound(std::uint32_t bufferMs, std::uint32_t periodMs,
                                            std::uint32_t samplesPerSec, std::uint32_t channels,
                                            std::uint32_t bitsPerSample) {
    WaveFormat format;
    std::uint32_t halfLength;
    if (TZKError error =
            PrepareOpen(bufferMs, periodMs, samplesPerSec, channels, bitsPerSample, &format, &halfLength)) {
        return error;
    }
    {
        SoundDeviceLock lock(this);
        StartHalves(halfLength, bufferMs, periodMs);
        headerReturned_[0] = headerReturned_[1] = 0;
        closeEvent_.Reset();
        pauseTime_ = 0;
    }
    // The mixing thread services the buffers.
    if (!StartThread()) return kMessageDirectSoundFailed;
    std::unique_ptr<VSoftSoundDevice> device = VSoftSoundDevice::Create(format);
    if (!device) return kMessageDirectSoundFailed;
    SoundDeviceLock lock(this);
    softDevice_ = std::move(device);
    volume_[0] = volume_[1] = 0xFFFF;
    format_ = format;
    mode_ = Mode::kDirectSound;
    return nullptr;
}

// Combines the source's two volumes with the mixer's own into one volume and one pan for the
// buffer, so a change to the source's volumes must be stored before the call.
void VWaveMixingServer::UpdateChannelVolume(MixingChannel* channel) {
    std::int32_t volume, pan;
    SoftSoundVolumeAndPan(channel->source->volume, volume_, &volume, &pan);
    channel->buffer->SetVolume(volume);
    channel->buffer->SetPan(pan);
}

// Reads into the channel's copy first and locks the buffer only for the transfer. A short read is
// filled up with silence: 3000 of 4410 frames leave 1410 silent ones. True means the half was
// filled completely from the source.
bool VWaveMixingServer::WriteChannelHalf(MixingChannel* channel, std::uint32_t half) {
    const std::uint32_t got = ReadSamples(channel, static_cast<std::int32_t>(half), 0, halfLength_);
    const std::uint32_t bytes = format_.blockAlign * halfLength_;
    std::uint8_t* target = channel->buffer->Lock(half * bytes, bytes);
    if (target == nullptr) return false;
    const std::uint32_t copied = got * format_.blockAlign;
    std::copy(channel->halfCopy[half].get(), channel->halfCopy[half].get() + copied, target);
    FillSilence(format_, target + copied, halfLength_ - got);
    channel->buffer->Unlock();
    return got == halfLength_;
}

void VWaveMixingServer::StartChannelBuffer(MixingChannel* channel) {
    UpdateChannelVolume(channel);
    WriteChannelHalf(channel, 0);
    WriteChannelHalf(channel, 1);
    channel->nextHalf = 0;
    // Counting goes on from the position kept at the pause, or from 0 for a fresh channel: with
    // 10000 kept, a cursor at frame 250 means position 10250.
    channel->bufferBase = channel->keptPosition;
    channel->buffer->SetCurrentPosition(0);
    channel->buffer->Play();
}

// Turns a byte cursor into output frames played since the channel began. With halves of 4410
// frames, nextHalf 1 and the cursor at frame 100, the buffer has wrapped, so the result is
// bufferBase + 8820 + 100.
std::uint64_t VWaveMixingServer::ChannelBufferPosition(MixingChannel* channel, std::uint32_t cursor) const {
    const std::uint32_t cursorHalf = cursor / (format_.blockAlign * halfLength_);
    // A cursor that has wrapped before the cycle was counted lies a whole cycle further.
    const std::uint64_t wrapped = cursorHalf < channel->nextHalf ? 2 * std::uint64_t{halfLength_} : 0;
    return channel->bufferBase + cursor / format_.blockAlign + wrapped;
}

void VWaveMixingServer::ServiceChannelBuffers() {
    for (std::int32_t i = 0; i < channels_.GetCount() && IsOpen(); ++i) {
        MixingChannel* channel = channels_.GetAt(i);
        const std::uint32_t cursor = channel->buffer->GetCurrentPosition();
        // The cursor has left the half due for refilling. One call refills at most one half of a
        // channel, so calls must come at least once in the time a half plays.
        if (cursor / (format_.blockAlign * halfLength_) != channel->nextHalf) {
            WriteChannelHalf(channel, channel->nextHalf);
            channel->nextHalf ^= 1;
            if (channel->nextHalf == 0) channel->bufferBase += 2 * std::uint64_t{halfLength_};
        }
        // A handle is passed one half after its end has played.
        const std::uint64_t position =
            ChannelBufferPosition(channel, cursor) * channel->format.samplesPerSec / format_.samplesPerSec;
        for (std::int32_t j = 0; j < channel->finished.GetCount();) {
            SoundBufferHandle* handle = channel->finished.GetAt(j);
            if (handle->user == SoundBufferHandle::kPassed) {
                channel->finished.RemoveAt(j);
                ReportHandle(channel->source, handle);
                continue;
            }
            // The handle is only marked here; the next call finds the mark and reports it.
            if (position >= handle->endPosition + halfLength_) handle->user = SoundBufferHandle::kPassed;
            ++j;
        }
        // A channel with no current handle and none left to report is done. Stepping i back keeps
        // the channel that moves into this place from being skipped.
        if (channel->current == nullptr && channel->finished.GetCount() == 0 &&
            channels_.GetAt(i) == channel) {
            RemoveChannel(channel);
            --i;
        }
    }
}

void VWaveMixingServer::PauseChannelBuffer(MixingChannel* channel) {
    const std::uint32_t cursor = channel->buffer->GetCurrentPosition();
    channel->buffer->Stop();
    channel->keptPosition = ChannelBufferPosition(channel, cursor);
    const std::uint32_t halfBytes = format_.blockAlign * halfLength_;
    const std::uint32_t cursorHalf = cursor / halfBytes;
    // With halves of 17640 bytes and 4-byte frames, a cursor at 20000 lies in half 1 at frame 590.
    const std::uint32_t offset = (cursor % halfBytes) / format_.blockAlign;
    // What is still to play: the rest of the cursor's half, and the other half when it was
    // written ahead (it is the one written next once the cursor has left it).
    VStreamBuffer& pending = channel->pending;
    const std::uint32_t aheadBytes = pending.GetLength();
    SoundMemory ahead = AllocateSoundMemory(aheadBytes);
    if (aheadBytes != 0 && !ahead) return;
    pending.Read(ahead.get(), aheadBytes);
    const std::uint32_t other = 1 - cursorHalf;
    const std::uint32_t from[2] = {cursorHalf == 0 ? offset : 0, cursorHalf == 1 ? offset : 0};
    // The cursor's own half is always kept. If the other half equals nextHalf, it has played and
    // was not refilled, so its old frames must not come back.
    const bool keep[2] = {cursorHalf == 0 || other != channel->nextHalf,
                          cursorHalf == 1 || other != channel->nextHalf};
    for (std::uint32_t half : {cursorHalf, other}) {
        std::uint32_t& count = channel->halfCount[half];
        if (keep[half] && from[half] < count) {
            const std::uint32_t frames = count - from[half];
            pending.Write(channel->halfCopy[half].get() + std::size_t{from[half]} * format_.blockAlign,
                          frames * format_.blockAlign);
            // The frames count as delivered again once ReadSamples takes them out of pending.
            channel->delivered -= frames;
        }
        count = 0;
    }
    if (aheadBytes != 0) pending.Write(ahead.get(), aheadBytes);
}
