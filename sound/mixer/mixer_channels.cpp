// The mixer's channels: opening them, reading a source's handles into them, and the stream
// operations that put a source into the mix, take it out and change its volume.
#include <algorithm>
#include <cassert>

#include "sound/device/sound_messages.h"
#include "sound/mix/mixing_routines.h"
#include "sound/mixer/wave_mixing_server.h"

// Carries a source's data from its queued handles through conversion into the two halves of the
// output mix. QueueBuffer gives the source a channel record, ReadSamples fills the record's own
// copy of a half, first from frames kept in pending and then from handles, and MixChannelInto adds
// that copy to the mix at the source's volume. The copies hold the contribution before volume is
// applied, so pausing, stopping and volume changes can rework frames that are already mixed. A
// source may own a record without playing: only a record listed in channels_ is in the mix.
MixingChannel* VWaveMixingServer::RecordOf(const VWaveStreamBuffer* source) const {
    VSourceChannel* record = source->channel.get();
    return record != nullptr && record->GetDevice() == this ? static_cast<MixingChannel*>(record) : nullptr;
}

// A record can stay with its source after the channel has left the mix, so a record alone is not
// enough. Null covers a source with no record, a record of another device and a record that is not
// in the mix.
MixingChannel* VWaveMixingServer::FindChannel(const VWaveStreamBuffer* source) const {
    MixingChannel* channel = RecordOf(source);
    return channel != nullptr && channels_.Find(channel) >= 0 ? channel : nullptr;
}

namespace {

// The handle lists are emptied without reporting what is in them, so this must run only on a
// channel that holds no handles, such as a new one or one outside channels_.
void ResetChannelState(MixingChannel* channel) {
    // A source paused before it had a channel starts out paused, because PauseStream sets the mark
    // even when it finds no channel.
    channel->paused = channel->source->pausedMark;
    channel->startPosition = 0;
    channel->halfCount[0] = channel->halfCount[1] = 0;
    channel->keptPosition = 0;
    channel->pending.RemoveAll();
    channel->consumed = 0;
    channel->current = nullptr;
    channel->delivered = 0;
    channel->waiting.RemoveAll();
    channel->finished.RemoveAll();
    channel->converterInput.RemoveAll();
    channel->converterOutput.RemoveAll();
}

// Data that the mixing routines read as it is; anything else is decoded first.
bool IsDirectFormat(const WaveFormat& format) {
    return format.formatTag == kWaveFormatPcm && IsMixableFormat(format);
}

}  // namespace

// Chooses between reading the source's data directly and decoding it, then makes one copy buffer
// for each half. Null means success. After an error the channel may be only partly set up, so the
// caller has to discard it, as QueueBuffer does.
TZKError VWaveMixingServer::OpenChannel(MixingChannel* channel) {
    const WaveFormat* format = channel->source->GetFormat();
    if (format == nullptr) return kMessageBadSource;
    channel->converter.reset();
    if (IsDirectFormat(*format)) {
        // The frame size comes from the channels and bits, whatever the record's own field says.
        channel->format = MakePcmFormat(format->samplesPerSec, format->channels, format->bitsPerSample);
    } else {
        channel->converter = VSoundConverter::Open(*format, channel->source->GetFormatExtra());
        if (!channel->converter) return kMessageConverterOpenFailed;
        // From here on the channel's format is that of the decoded data, so later frame counts and
        // rates refer to the converter's output and not to the coded source.
        channel->format = channel->converter->GetOutputFormat();
    }
    // The copies are in the output format, not the source's. With 4-byte frames and 4410 frames in
    // a half, each copy takes 17640 bytes and the DirectSound buffer 35280.
    const std::uint32_t bytes = format_.blockAlign * halfLength_;
    for (auto& copy : channel->halfCopy) {
        copy = AllocateSoundMemory(bytes);
        if (!copy) return MakeErrorCode(kErrorCodeGeneral);
        FillSilence(format_, copy.get(), halfLength_);
    }
    channel->halfCopyBytes = bytes;
    if (mode_ == Mode::kDirectSound) {
        channel->buffer = softDevice_->CreateBuffer(2 * bytes);
        if (!channel->buffer) return kMessageDirectSoundBufferFailed;
    }
    ResetChannelState(channel);
    return nullptr;
}

// Reuses a record that is out of the mix, which saves allocating its copies again. The copies must
// be large enough for the present half, and the source's rate and the channel count must match;
// false tells QueueBuffer to build a new record.
bool VWaveMixingServer::ReopenChannel(MixingChannel* channel) {
    const WaveFormat* format = channel->source->GetFormat();
    if (channel->halfCopyBytes < format_.blockAlign * halfLength_ || format == nullptr ||
        format->samplesPerSec != channel->format.samplesPerSec) {
        return false;
    }
    if (IsDirectFormat(*format)) {
        if (channel->converter || format->channels != channel->format.channels ||
            format->bitsPerSample != channel->format.bitsPerSample) {
            return false;
        }
    } else {
        // The decoding starts anew.
        std::unique_ptr<VSoundConverter> converter =
            VSoundConverter::Open(*format, channel->source->GetFormatExtra());
        if (!converter || converter->GetOutputFormat().channels != channel->format.channels) return false;
        channel->converter = std::move(converter);
    }
    if (mode_ == Mode::kDirectSound) {
        if (!channel->buffer) return false;
        channel->buffer->Stop();
    }
    for (auto& copy : channel->halfCopy) FillSilence(format_, copy.get(), halfLength_);
    ResetChannelState(channel);
    return true;
}

// Gives the output frames that inputFrames of input can feed. When the converted count differs
// from the input count, one frame is held back: if 100 input frames convert to 200, at most 199
// are offered. Zero is a valid answer for a very short rest.
std::uint32_t VWaveMixingServer::FramesFromInput(const WaveFormat& input, std::uint32_t inputFrames) const {
    std::uint32_t frames =
        inputFrames != 0 ? ConvertSampleCount(format_, input, inputFrames, kInputToOutputFrames) : 0;
    if (frames != inputFrames && frames != 0) --frames;
    // A count rounded up to one frame may need more input than there is: the conversion never reads
    // past the data.
    while (frames != 0 && ConvertSampleCount(format_, input, frames, kOutputToInputFrames) > inputFrames)
        --frames;
    return frames;
}

// Marks the current handle as read and brings up the next, taking waiting handles before asking
// the source for one. The end position is stored at the channel's own rate: 88200 frames delivered
// at 44100 Hz become 44100 for a 22050 Hz channel. If the source returns no handle, current is
// null afterwards and the reading loops stop.
void VWaveMixingServer::FinishHandle(MixingChannel* channel, std::uint64_t delivered) {
    SoundBufferHandle* handle = channel->current;
    handle->endPosition = delivered * channel->format.samplesPerSec / format_.samplesPerSec;
    handle->user = SoundBufferHandle::kRead;
    channel->finished.Add(handle);
    channel->consumed = 0;
    if (channel->waiting.GetCount() > 0) {
        channel->current = channel->waiting.GetAt(0);
        channel->waiting.RemoveAt(0);
    } else {
        channel->current = channel->source->RequestNextBuffer(this);
    }
}

// Each pass either converts decoded frames to the output or, when not one whole decoded frame is
// left, decodes another piece of the current handle. Fewer frames than wanted come back when the
// handles run out, a buffer cannot be had or decoding yields less than a frame. The parameter
// before counts frames the caller has already placed ahead of dest, which the handle's end
// position must include.
std::uint32_t VWaveMixingServer::ReadDecoded(MixingChannel* channel, std::uint8_t* dest, std::uint32_t wanted,
                                             std::uint32_t before) {
    const WaveFormat& input = channel->format;
    const std::uint32_t inputFrame = input.blockAlign;
    VStreamBuffer& decoded = channel->converterOutput;
    VStreamBuffer& coded = channel->converterInput;
    std::uint32_t produced = 0;
    while (wanted > 0) {
        const std::uint32_t needed = ConvertSampleCount(format_, input, wanted, kOutputToInputFrames);
        const std::uint32_t available = decoded.GetLength() / inputFrame;
        if (available != 0) {
            // Decoded frames first, converted to the output as PCM would be.
            const std::uint32_t used = std::min(available, needed);
            // Enough decoded input gives exactly the wanted count; a shorter rest gives what
            // FramesFromInput allows, which may be zero.
            const std::uint32_t frames = used == needed ? wanted : FramesFromInput(input, used);
            const VByteBlock view = decoded.GetReadBuffer(used * inputFrame);
            if (view.data == nullptr) break;
            if (frames != 0) {
                ConvertSamples(format_, dest + std::size_t{produced} * format_.blockAlign, input, view.data,
                               frames);
            }
            // The input is released even when it gave no output frame, or the loop would meet the
            // same frames again without end.
            decoded.ReleaseReadBuffer(used * inputFrame);
            produced += frames;
            wanted -= frames;
            continue;
        }
        SoundBufferHandle* handle = channel->current;
        if (handle == nullptr) break;
        // Enough of the handle's coded bytes for the frames still wanted, in whole units.
        const std::uint32_t left =
            handle->length > channel->consumed ? handle->length - channel->consumed : 0;
        const std::uint32_t take = std::min(channel->converter->SourceBytesFor(needed * inputFrame), left);
        if (take != 0 && coded.Write(handle->data + channel->consumed, take) != take) break;
        channel->consumed += take;
        const bool end = channel->consumed >= handle->length;
        const VByteBlock codedView = coded.GetReadBuffer(0);
        if (codedView.length != 0) {
            // The second term adds the output of the smallest source piece that yields PCM, as
            // headroom beyond the estimate for the coded bytes at hand.
            const std::uint32_t room = channel->converter->PcmBytesFor(codedView.length) +
                                       channel->converter->PcmBytesFor(channel->converter->SourceBytesFor(1));
            std::uint8_t* target = decoded.GetWriteBuffer(room);
            if (target == nullptr) break;
            std::uint32_t consumed = 0;
            const std::uint32_t got =
                channel->converter->Convert(codedView.data, codedView.length, &consumed, target, room, end);
            decoded.CommitWriteBuffer(got);
            // Coded bytes that the converter did not take stay in the buffer, and the next piece
            // is written behind them.
            coded.ReleaseReadBuffer(consumed);
        }
        // The rest of a handle is decoded at its end: what cannot be is dropped.
        if (end) {
            coded.RemoveAll();
            FinishHandle(channel, channel->delivered + before + produced);
        } else if (decoded.GetLength() < inputFrame) {
            // Without a whole decoded frame there is nothing to convert, so the bytes taken so far
            // wait for the next call.
            break;
        }
    }
    return produced;
}

// Fills dest with up to wanted output frames, going on from one handle to the next. It does not
// advance delivered, which is left to ReadSamples, so the end positions add before and produced to
// it.
std::uint32_t VWaveMixingServer::ReadFromHandles(MixingChannel* channel, std::uint8_t* dest,
                                                 std::uint32_t wanted, std::uint32_t before) {
    if (channel->converter) return ReadDecoded(channel, dest, wanted, before);
    const WaveFormat& input = channel->format;
    const std::uint32_t inputFrame = input.blockAlign;
    std::uint32_t produced = 0;
    while (wanted > 0 && channel->current != nullptr) {
        SoundBufferHandle* handle = channel->current;
        const std::uint32_t needed = ConvertSampleCount(format_, input, wanted, kOutputToInputFrames);
        const std::uint32_t left =
            handle->length > channel->consumed ? handle->length - channel->consumed : 0;
        std::uint32_t frames;
        std::uint32_t used;
        // The product is taken in 64 bits so that a large request cannot wrap and look small.
        if (std::uint64_t{left} < std::uint64_t{needed} * inputFrame) {
            frames = FramesFromInput(input, left / inputFrame);
            assert(frames <= wanted);
            // A rest too short for the request is used up whole, odd bytes included. With 4-byte
            // frames and 10 bytes left, the output comes from two frames but all 10 bytes count as
            // consumed, so the handle ends.
            used = left;
        } else {
            frames = wanted;
            used = needed * inputFrame;
        }
        if (frames != 0 && ConvertSamples(format_, dest + std::size_t{produced} * format_.blockAlign, input,
                                          handle->data + channel->consumed, frames) != 0) {
            // A failed conversion leaves the handle where it was, and the frames produced before
            // it are still returned.
            break;
        }
        channel->consumed += used;
        produced += frames;
        wanted -= frames;
        if (channel->consumed >= handle->length)
            FinishHandle(channel, channel->delivered + before + produced);
    }
    return produced;
}

// With half below zero this tops up pending to count frames and returns how many lie there. With
// half 0 or 1 it puts frames into the channel's copy of that half at offset, pending ones first to
// keep their order, and returns the number placed. In that case offset + count must not pass
// halfLength_, the frames a copy is made for.
std::uint32_t VWaveMixingServer::ReadSamples(MixingChannel* channel, std::int32_t half, std::uint32_t offset,
                                             std::uint32_t count) {
    const std::uint32_t frameBytes = format_.blockAlign;
    VStreamBuffer& pending = channel->pending;
    const std::uint32_t have = pending.GetLength() / frameBytes;
    if (half < 0) {
        if (have >= count) return have;
        const std::uint32_t missing = count - have;
        std::uint8_t* dest = pending.GetWriteBuffer(missing * frameBytes);
        if (dest == nullptr) return have;
        // The frames already in pending will be heard before the new ones, so their number is
        // passed on for the end positions.
        pending.CommitWriteBuffer(ReadFromHandles(channel, dest, missing, have) * frameBytes);
        return pending.GetLength() / frameBytes;
    }
    std::uint8_t* copy = channel->halfCopy[half].get();
    std::uint32_t& halfCount = channel->halfCount[half];
    // The channel's copy holds only what it contributed: a gap before the offset is silence, so that
    // taking the contribution out later never touches frames of an earlier pass.
    if (offset > halfCount) {
        // With a halfCount of 100 and an offset of 300, frames 100 to 299 are silenced.
        FillSilence(format_, copy + std::size_t{halfCount} * frameBytes, offset - halfCount);
    }
    std::uint8_t* dest = copy + std::size_t{offset} * frameBytes;
    const std::uint32_t taken = std::min(have, count);
    pending.Read(dest, taken * frameBytes);
    std::uint32_t produced = taken;
    if (taken < count)
        produced += ReadFromHandles(channel, dest + std::size_t{taken} * frameBytes, count - taken, taken);
    // Frames count as delivered only when they enter a half, so those read ahead into pending are
    // not counted twice.
    channel->delivered += produced;
    if (produced == 0) return 0;
    // This is an end mark within the half, not the number of frames read: offset 300 with 500
    // frames produced gives 800.
    halfCount = offset + produced;
    return produced;
}

// Adds the channel's next frames to one half, from offset up to the end of what is filled there.
// An offset at or past that end does nothing and consumes no data.
void VWaveMixingServer::MixChannelInto(MixingChannel* channel, std::uint32_t half, std::uint32_t offset) {
    if (offset >= fillCount_[half]) return;
    const std::uint32_t got =
        ReadSamples(channel, static_cast<std::int32_t>(half), offset, fillCount_[half] - offset);
    // Reading can call into the source through RequestNextBuffer, so the device is tested again
    // before the half is touched.
    if (got == 0 || !IsOpen()) return;
    const std::size_t at = std::size_t{offset} * format_.blockAlign;
    MixSamples(format_, HalfAt(half, offset), channel->halfCopy[half].get() + at, channel->source->volume,
               got);
}

TZKError VWaveMixingServer::PlayBuffer(VWaveStreamBuffer* source, SoundBufferHandle* handle) {
    return QueueBuffer(source, handle, kPlayLeadMs);
}

// Appends the handle to a channel already in the mix, or puts the source's channel into the mix
// with it. A paused channel only takes the handle, and RestartStream mixes it later.
TZKError VWaveMixingServer::QueueBuffer(VWaveStreamBuffer* source, SoundBufferHandle* handle,
                                        std::uint32_t leadMs) {
    if (!IsOpen()) return kMessageDeviceNotOpen;
    if (handle == nullptr) return kMessageNullHandlePlay;
    SoundDeviceLock lock(this);
    if (MixingChannel* channel = FindChannel(source)) {
        // Handles go to the waiting list only behind a current one, and FinishHandle draws on that
        // list before it asks the source.
        if (channel->current != nullptr) {
            if (channel->waiting.Add(handle) < 0) return MakeErrorCode(kErrorCodeGeneral);
        } else {
            channel->current = handle;
            channel->consumed = 0;
            channel->startPosition += halfLength_;
        }
        return nullptr;
    }
    MixingChannel* channel = RecordOf(source);
    if (channel == nullptr || !ReopenChannel(channel)) {
        // A record of another device or of an old format is rebuilt.
        source->channel.reset();
        auto* fresh = new MixingChannel(this, source);
        if (fresh == nullptr || records_.Add(fresh) < 0) {
            delete fresh;
            return MakeErrorCode(kErrorCodeGeneral);
        }
        // The local pointer frees the record if opening fails; only an opened record is handed to
        // the source.
        std::unique_ptr<MixingChannel> record(fresh);
        if (TZKError error = OpenChannel(fresh)) return error;
        source->channel = std::move(record);
        channel = fresh;
    }
    if (channels_.Add(channel) < 0) return MakeErrorCode(kErrorCodeGeneral);
    channel->current = handle;
    if (channel->paused == 0 && mode_ == Mode::kDirectSound) {
        StartChannelBuffer(channel);
    } else if (channel->paused == 0) {
        // One half's worth is read and converted before the start point is estimated, so the time
        // this takes does not make the estimate late.
        ReadSamples(channel, -1, 0, halfLength_);
        std::uint32_t start = EstimatePlayOffset(leadMs);
        channel->startPosition = basePosition_ + start;
        const std::uint32_t current = currentHalf_;
        // The start counts frames from the beginning of the current half. With 1000 frames filled
        // there, a start of 300 mixes from 300 and goes on at 0 in the other half, while a start
        // of 1200 skips this half and begins at 200 in the other.
        if (start < fillCount_[current]) {
            MixChannelInto(channel, current, start);
            start = 0;
        } else {
            start -= fillCount_[current];
        }
        if (IsOpen()) MixChannelInto(channel, 1 - current, start);
    }
    return nullptr;
}

// Takes the source out of the mix and hands back its handles; a source that is not playing is no
// error. SetStreamVolume takes the lock again below, so SoundDeviceLock has to allow nesting in
// one thread.
TZKError VWaveMixingServer::StopStream(VWaveStreamBuffer* source) {
    SoundDeviceLock lock(this);
    MixingChannel* channel = IsOpen() ? FindChannel(source) : nullptr;
    if (channel == nullptr) return nullptr;
    if (mode_ != Mode::kDirectSound) {
        // Take the source out of what is mixed but not yet played, keeping its own volume.
        const float volume[2] = {source->volume[0], source->volume[1]};
        const float silence[2] = {0.0f, 0.0f};
        const TZKError error = SetStreamVolume(source, silence);
        // The volumes are put back before the error is looked at, so the source keeps them on
        // either path.
        source->volume[0] = volume[0];
        source->volume[1] = volume[1];
        if (error != nullptr) return error;
    }
    // Every handle the channel holds goes back: the finished ones, the current one, the waiting ones.
    VTypedPtrArray<SoundBufferHandle> held;
    for (std::int32_t i = 0; i < channel->finished.GetCount(); ++i) held.Add(channel->finished.GetAt(i));
    if (channel->current != nullptr) held.Add(channel->current);
    for (std::int32_t i = 0; i < channel->waiting.GetCount(); ++i) held.Add(channel->waiting.GetAt(i));
    channel->finished.RemoveAll();
    channel->waiting.RemoveAll();
    channel->current = nullptr;
    channel->consumed = 0;
    channel->pending.RemoveAll();
    RemoveChannel(channel);
    // Reporting comes last, from a separate list, when the channel is empty and out of the mix: a
    // source that answers by queueing again then meets no leftovers.
    for (std::int32_t i = 0; i < held.GetCount(); ++i) ReportHandle(source, held.GetAt(i));
    return nullptr;
}

// Takes the frames not yet played back out of the mix and stores them in pending, where
// RestartStream finds them.
TZKError VWaveMixingServer::PauseStream(VWaveStreamBuffer* source) {
    SoundDeviceLock lock(this);
    source->pausedMark = 1;
    MixingChannel* channel = IsOpen() ? FindChannel(source) : nullptr;
    if (channel == nullptr || channel->paused != 0) return nullptr;
    if (mode_ == Mode::kDirectSound) {
        PauseChannelBuffer(channel);
        channel->paused = 1;
        return nullptr;
    }
    const std::uint32_t offset = EstimatePlayOffset(kMixLeadMs);
    const std::uint64_t played = basePosition_ + offset;
    // This is how far the channel had played: started at 5000 and paused at 12000, it keeps 7000.
    // A pause ahead of the start point gives 0 instead of wrapping.
    channel->keptPosition = played >= channel->startPosition ? played - channel->startPosition : 0;
    // The frames read ahead go behind the ones taken out of the mix.
    VStreamBuffer& pending = channel->pending;
    const std::uint32_t aheadBytes = pending.GetLength();
    SoundMemory ahead = AllocateSoundMemory(aheadBytes);
    // AllocateSoundMemory also gives null for zero bytes, so null is a failure only when there was
    // something to save.
    if (aheadBytes != 0 && !ahead) return MakeErrorCode(kErrorCodeGeneral);
    pending.Read(ahead.get(), aheadBytes);
    const float silence[2] = {0.0f, 0.0f};
    const std::uint32_t current = currentHalf_;
    const std::uint32_t halves[2] = {current, 1 - current};
    const std::uint32_t from[2] = {offset, 0};
    // The current half goes first, from the play offset, and then the other half from its
    // beginning, which is the order of playing. With 1000 frames in the current copy and an offset
    // of 300, 700 frames go back to pending.
    for (int i = 0; i < 2; ++i) {
        const std::uint32_t half = halves[i];
        std::uint32_t& count = channel->halfCount[half];
        if (from[i] < count) {
            const std::uint32_t frames = count - from[i];
            const std::size_t at = std::size_t{from[i]} * format_.blockAlign;
            const std::uint8_t* copy = channel->halfCopy[half].get() + at;
            // Remixing from the source's volume to zero takes out this channel's share and leaves
            // the other channels in the half.
            RemixSamples(format_, HalfAt(half, from[i]), copy, silence, source->volume, frames);
            pending.Write(copy, frames * format_.blockAlign);
            // ReadSamples will count these frames again when it takes them from pending.
            channel->delivered -= frames;
        }
        // With the count at zero, a volume change during the pause does not rework frames that
        // have left the mix.
        count = 0;
    }
    if (aheadBytes != 0) pending.Write(ahead.get(), aheadBytes);
    channel->paused = 1;
    return nullptr;
}

// Undoes PauseStream. ReadSamples takes the kept frames before any handle data, so the sound goes
// on where it was cut.
TZKError VWaveMixingServer::RestartStream(VWaveStreamBuffer* source) {
    SoundDeviceLock lock(this);
    source->pausedMark = 0;
    MixingChannel* channel = IsOpen() ? FindChannel(source) : nullptr;
    if (channel == nullptr || channel->paused == 0) return nullptr;
    if (mode_ == Mode::kDirectSound) {
        channel->paused = 0;
        StartChannelBuffer(channel);
        return nullptr;
    }
    const std::uint32_t offset = EstimatePlayOffset(kMixLeadMs);
    const std::uint64_t now = basePosition_ + offset;
    // The start point moves so that the distance played stays the same: with 7000 kept and a
    // restart at 50000 it becomes 43000.
    channel->startPosition = now >= channel->keptPosition ? now - channel->keptPosition : 0;
    channel->paused = 0;
    const std::uint32_t current = currentHalf_;
    MixChannelInto(channel, current, offset);
    if (IsOpen()) MixChannelInto(channel, 1 - current, 0);
    return nullptr;
}

// Applies to frames already mixed as well as to later ones; those before the estimated play offset
// keep the old volume. The new values are stored even when the source has no channel.
TZKError VWaveMixingServer::SetStreamVolume(VWaveStreamBuffer* source, const float* volumes) {
    if (!IsOpen()) return kMessageDeviceNotOpen;
    SoundDeviceLock lock(this);
    if (mode_ == Mode::kDirectSound) {
        source->volume[0] = volumes[0];
        source->volume[1] = volumes[1];
        // UpdateChannelVolume reads the source's volumes, so they are stored before this call.
        if (MixingChannel* channel = FindChannel(source)) UpdateChannelVolume(channel);
        return nullptr;
    }
    if (MixingChannel* channel = FindChannel(source)) {
        const std::uint32_t current = currentHalf_;
        const std::uint32_t other = 1 - current;
        const std::uint32_t offset = EstimatePlayOffset(kMixLeadMs);
        const std::uint32_t count = channel->halfCount[current];
        if (offset < count) {
            const std::size_t at = std::size_t{offset} * format_.blockAlign;
            RemixSamples(format_, HalfAt(current, offset), channel->halfCopy[current].get() + at, volumes,
                         source->volume, count - offset);
        }
        if (channel->halfCount[other] != 0) {
            RemixSamples(format_, HalfAt(other, 0), channel->halfCopy[other].get(), volumes, source->volume,
                         channel->halfCount[other]);
        }
    }
    // Both remixes above need the old volumes to know what to take out, so the new ones are stored
    // last.
    source->volume[0] = volumes[0];
    source->volume[1] = volumes[1];
    return nullptr;
}
