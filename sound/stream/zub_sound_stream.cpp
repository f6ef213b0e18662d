/*
 * Plays a file's coded sound through a wave device by handing over decoded blocks as the device
 * asks for them. PlayRange seeks and submits the first block, RequestNextBuffer supplies the
 * following ones and turns back to the loop start, and OnBufferPlayed frees what the device
 * returns. The list of submitted blocks ties the two directions together and tells when the sound
 * has ended. In mode kNotStreaming the sound is decoded once at opening and the base class does
 * the playing. Waits for returned blocks happen outside the lock, which their return needs.
 */
#include "sound/stream/zub_sound_stream.h"

#include <algorithm>
#include <cstring>

#include "codec/tag/tag_list.h"

namespace {

constexpr std::uint32_t kCopyChunk = 64 * 1024;

// A memory file holding all of the file's bytes from its start; null when they cannot be read.
std::unique_ptr<VMemoryFile> CopyToMemory(TZKFileObject* file) {
    const std::uint32_t length = file->GetLength();
    auto copy = std::make_unique<VMemoryFile>();
    if (!copy || copy->Create(length) != 0) return nullptr;
    file->Seek(0, kSeekBegin);
    SoundMemory chunk = AllocateSoundMemory(kCopyChunk);
    if (!chunk) return nullptr;
    // A file of 150000 bytes is copied in pieces of 65536, 65536 and 18928. A short read or write
    // gives up the whole copy, so a partial file is not returned.
    for (std::uint32_t done = 0; done < length;) {
        const std::uint32_t wanted = std::min(kCopyChunk, length - done);
        if (file->Read(chunk.get(), wanted) != wanted || copy->Write(chunk.get(), wanted) != wanted)
            return nullptr;
        done += wanted;
    }
    copy->SetEndOfFile();
    copy->Seek(0, kSeekBegin);
    return copy;
}

}  // namespace

ZUBSoundStream::~ZUBSoundStream() {
    ZUBSoundStream::Close();
    platform::CriticalSectionGuard guard(lock_);
    // Stop waits for a limited time, so records may be left after Close. DeleteBlock needs no open
    // player, which lets them be freed here.
    for (const Submitted& record : submitted_) player_.DeleteBlock(record.block);
    submitted_.clear();
}

std::size_t ZUBSoundStream::GetSubmittedCount() {
    platform::CriticalSectionGuard guard(lock_);
    return submitted_.size();
}

// The order matters: Stop takes its streaming path while mode_ still says so, the player is closed
// before the file copy it reads from goes away, and mode_ changes last.
void ZUBSoundStream::EndStreaming() {
    if (mode_ != kNotStreaming) {
        Stop();
        player_.Close();
    }
    fileCopy_.reset();
    source_ = nullptr;
    mode_ = kNotStreaming;
}

void ZUBSoundStream::Close() {
    EndStreaming();
    VWaveSound::Close();
}

TZKError ZUBSoundStream::Open(TZKFileObject* file, Mode mode) {
    Close();
    if (mode == kStreamFile) return OpenPlayer(file, mode);
    std::unique_ptr<VMemoryFile> copy = CopyToMemory(file);
    if (!copy) return kMessageStreamOpen;
    // The pointer is kept because the move below empties copy; fileCopy_ owns the file from then
    // on.
    VMemoryFile* view = copy.get();
    fileCopy_ = std::move(copy);
    return OpenPlayer(view, mode);
}

TZKError ZUBSoundStream::OpenPlayer(TZKFileObject* file, Mode mode) {
    source_ = file;
    // Noted before the player moves the file, because ShareSound needs the place where the data
    // starts to open a duplicate there.
    sourceStart_ = file->GetLargePosition();
    // Streaming from the file gets the reader thread and its longer queue; the memory copy is read
    // inside the consumer's own calls.
    if (player_.Open(file, mode == kStreamFile ? ZUBDynamicPlayer::kDefaultQueue
                                               : ZUBDynamicPlayer::kNoThread) != nullptr) {
        fileCopy_.reset();
        source_ = nullptr;
        return kMessageStreamOpen;
    }
    rewindPoint_ = 0;
    JVKFile* jvk = player_.GetJVKFile();
    if ((jvk->flags & kJVKHasDescription) != 0) {
        JVKTagList tags;
        tags.ParseText(jvk->description.GetData(), jvk->description.GetLength());
        // A negative tag value becomes 0, so the loop start is a valid unsigned sample number.
        rewindPoint_ = static_cast<std::uint32_t>(std::max(tags.GetRewindPoint(), 0));
    }
    const WaveFormat format =
        MakePcmFormat(player_.GetSamplesPerSec(), static_cast<std::uint16_t>(player_.GetChannelCount()),
                      static_cast<std::uint16_t>(player_.GetBitsPerSample()));
    {
        PlayLock lock(this);
        SetFormat(&format);
    }
    mode_ = mode;
    if (mode != kNotStreaming) return nullptr;
    // After this the sound plays from its own memory, so the player and the file copy are closed
    // whether or not the decoding succeeded.
    const TZKError error = DecodeWhole();
    player_.Close();
    fileCopy_.reset();
    source_ = nullptr;
    return error;
}

TZKError ZUBSoundStream::DecodeWhole() {
    // Multiplied in 64 bits, since the sample count times the frame size can exceed 32 bits. A
    // sound without samples is no error and leaves no data.
    const std::uint64_t size = std::uint64_t{player_.GetTotalSampleCount()} * player_.GetFrameBytes();
    if (size == 0) return nullptr;
    SoundMemory whole = AllocateSoundMemory(size);
    if (!whole) return kNoMemoryText;
    std::uint64_t filled = 0;
    const auto append = [&](std::uint8_t* block, std::uint32_t length, std::uint32_t offset) {
        // Clipped to the space left in the buffer. The block is freed in the same step, so the
        // loop below must not use it again.
        const std::uint64_t bytes = std::min<std::uint64_t>(length - offset, size - filled);
        std::memcpy(whole.get() + filled, block + offset, bytes);
        filled += bytes;
        player_.DeleteBlock(block);
    };
    std::uint32_t length = 0, offset = 0;
    if (std::uint8_t* first = player_.SeekToSample(0, &length, &offset)) append(first, length, offset);
    // The player's stream wraps by itself, so a front block that is the sound's first marks the
    // end. If WaitForBlock is false because nothing can be read, GetNextBlock gives null and ends
    // the loop.
    while (filled < size && !player_.WaitForBlock()) {
        std::uint8_t* block = player_.GetNextBlock(&length);
        if (block == nullptr) break;
        append(block, length, 0);
    }
    PlayLock lock(this);
    // data_ points into ownedData_, so both change together under the play lock.
    ownedData_ = std::move(whole);
    data_ = ownedData_.get();
    dataLength_ = static_cast<std::uint32_t>(size);
    return nullptr;
}

// The caller holds the lock. The device knows a block by the address it was handed, which lies
// inside the block after a seek; the record leads back to the block's start, which is the address
// to free.
bool ZUBSoundStream::Forget(const std::uint8_t* data) {
    const auto at =
        std::lower_bound(submitted_.begin(), submitted_.end(), data,
                         [](const Submitted& record, const std::uint8_t* key) { return record.data < key; });
    if (at == submitted_.end() || at->data != data) return false;
    player_.DeleteBlock(at->block);
    submitted_.erase(at);
    if (submitted_.empty()) allReturned_.Set();
    return true;
}

SoundBufferHandle* ZUBSoundStream::Submit(std::uint8_t* block, std::uint32_t length, std::uint32_t offset,
                                          std::uint32_t samples, std::uint32_t* taken) {
    const std::uint32_t frame = player_.GetFrameBytes();
    // A block of 3200 bytes with offset 800 and 4-byte frames has 600 samples left; if 500 are
    // wanted, 500 are taken and 2000 bytes go to the device. An offset at or past the end gives 0
    // and frees the block.
    const std::uint32_t count = std::min(offset < length ? (length - offset) / frame : 0, samples);
    if (count == 0) {
        player_.DeleteBlock(block);
        return nullptr;
    }
    const std::uint8_t* data = block + offset;
    const auto at =
        std::lower_bound(submitted_.begin(), submitted_.end(), data,
                         [](const Submitted& record, const std::uint8_t* key) { return record.data < key; });
    // Recorded before the device gets the address, so a returned buffer finds its record. The
    // insertion point from lower_bound keeps the order that the searches need.
    submitted_.insert(at, {data, block});
    allReturned_.Reset();
    SoundBufferHandle* handle = device_->PrepareBuffer(this, data, count * frame);
    if (handle == nullptr) {
        Forget(data);
        return nullptr;
    }
    *taken = count;
    return handle;
}

TZKError ZUBSoundStream::PlayEx(std::int32_t loopStart, bool loop, platform::Event* endEvent,
                                std::uint32_t leadMs, std::uint32_t startSample) {
    const std::int32_t start = loopStart < 0 ? static_cast<std::int32_t>(rewindPoint_) : loopStart;
    if (mode_ == kNotStreaming) return VWaveSound::PlayEx(start, loop, endEvent, leadMs, startSample);
    if (device_ == nullptr) return MakeErrorCode(kErrorCodeGeneral);
    // The blocks of a play in progress come back before the new end event is stored.
    Stop();
    {
        platform::CriticalSectionGuard guard(lock_);
        endEvent_ = endEvent;
    }
    // The loop start is passed on as given, because PlayRange itself replaces a negative one with
    // the rewind point.
    return PlayRange(0, -1, loop, loopStart);
}

TZKError ZUBSoundStream::PlayRange(std::uint32_t startSample, std::int32_t endSample, bool loop,
                                   std::int32_t loopStart) {
    if (mode_ == kNotStreaming) {
        const std::int32_t start = loopStart < 0 ? static_cast<std::int32_t>(rewindPoint_) : loopStart;
        return VWaveSound::PlayRange(startSample, endSample, loop, start);
    }
    if (device_ == nullptr) return MakeErrorCode(kErrorCodeGeneral);
    // Called before the play lock is taken, because Stop waits for blocks whose return needs the
    // lock.
    Stop();
    PlayLock lock(this);
    const std::uint32_t total = player_.GetTotalSampleCount();
    // A negative end, or one past the sound, becomes the total, so requests stop where the samples
    // do.
    end_ = endSample < 0 || static_cast<std::uint32_t>(endSample) > total
               ? total
               : static_cast<std::uint32_t>(endSample);
    loopStart_ = loopStart < 0 ? rewindPoint_ : static_cast<std::uint32_t>(loopStart);
    loop_ = loop;
    next_ = passStart_ = startSample;
    loopOffset_ = 0;
    exhausted_ = false;
    lastHandle_ = nullptr;
    std::uint32_t length = 0, offset = 0;
    std::uint8_t* block = player_.SeekToSample(startSample, &length, &offset);
    if (block == nullptr) return kMessageStreamNoData;
    std::uint32_t taken = 0;
    SoundBufferHandle* handle =
        Submit(block, length, offset, startSample < end_ ? end_ - startSample : 0, &taken);
    // Nothing to play, as when the start is at or past the end, is not an error; playing_ has not
    // been set yet.
    if (handle == nullptr) return nullptr;
    next_ = startSample + taken;
    // Set before the device starts, because RequestNextBuffer gives null while it is false, and
    // the device may ask for more before PlayBuffer returns.
    playing_ = true;
    const TZKError result = device_->PlayBuffer(this, handle);
    playing_ = result == nullptr;
    return result;
}

SoundBufferHandle* ZUBSoundStream::RequestNextBuffer(VWaveOutDevice* device) {
    if (mode_ == kNotStreaming) return VWaveSound::RequestNextBuffer(device);
    // Held while the player may wait for its reader. That cannot lock up, since the reader uses
    // the player's own lock and not this one.
    platform::CriticalSectionGuard guard(lock_);
    if (!playing_) return nullptr;
    std::uint32_t length = 0, offset = 0, taken = 0;
    if (next_ < end_) {
        std::uint8_t* block = player_.GetNextBlock(&length);
        if (block == nullptr) return nullptr;
        // The last block of a pass is cut at end_, so next_ reaches end_ exactly and the following
        // request takes the loop branch.
        SoundBufferHandle* handle = Submit(block, length, 0, end_ - next_, &taken);
        next_ += taken;
        return handle;
    }
    // A loop start at or past the end would make the unsigned difference below wrap, so such a
    // loop ends the sound.
    if (!loop_ || loopStart_ >= end_) return nullptr;
    std::uint8_t* block = player_.SeekToSample(loopStart_, &length, &offset);
    if (block == nullptr) return nullptr;
    SoundBufferHandle* handle = Submit(block, length, offset, end_ - loopStart_, &taken);
    // Adds the length of the pass just finished, so it must come before passStart_ changes.
    // Playing 0 to 10000 with a loop start of 2000 gives 10000 after the first pass and 18000
    // after the second.
    loopOffset_ += end_ - passStart_;
    next_ = passStart_ = loopStart_;
    next_ += taken;
    return handle;
}

void ZUBSoundStream::OnBufferPlayed(SoundBufferHandle* handle, const void* data, std::uint32_t length) {
    if (mode_ == kNotStreaming) return VWaveSound::OnBufferPlayed(handle, data, length);
    platform::CriticalSectionGuard guard(lock_);
    // Data that is not recorded did not come from Submit, so the base class handles it.
    if (!Forget(static_cast<const std::uint8_t*>(data)))
        return VWaveSound::OnBufferPlayed(handle, data, length);
    device_->ReleaseBuffer(handle);
    // The end is reported when the last block is back, not when the last one was submitted, since
    // the device is still playing until then.
    if (submitted_.empty() && !loop_) SignalEnd();
}

std::int32_t ZUBSoundStream::SetLoopRange(std::int32_t loopStart, std::int32_t endSample, bool loop) {
    if (mode_ == kNotStreaming) return VWaveSound::SetLoopRange(loopStart, endSample, loop);
    platform::CriticalSectionGuard guard(lock_);
    // A negative loop start means sample 0 here, while PlayRange takes the rewind point. The new
    // range applies from the next requested buffer; blocks already with the device play on
    // unchanged.
    loopStart_ = loopStart < 0 ? 0 : static_cast<std::uint32_t>(loopStart);
    loop_ = loop;
    end_ = endSample < 0 ? player_.GetTotalSampleCount() : static_cast<std::uint32_t>(endSample);
    return 0;
}

TZKError ZUBSoundStream::Stop() {
    if (mode_ == kNotStreaming) return VWaveSound::Stop();
    if (device_ == nullptr) return nullptr;
    TZKError result;
    {
        PlayLock lock(this);
        if (!playing_) return nullptr;
        // Cleared under the lock, so a request that was waiting for it finds the sound stopped and
        // submits no further block.
        playing_ = false;
        result = device_->StopStream(this);
    }
    // Outside the locks: a device gives its blocks back on its own thread.
    allReturned_.Wait(kStopWaitMs);
    pausedMark = 0;
    return result;
}

void ZUBSoundStream::ShareSound(VWaveSound* other) {
    auto* stream = static_cast<ZUBSoundStream*>(other->DynamicCast("ZUBSoundStream"));
    if (stream == nullptr || stream->mode_ == kNotStreaming || stream->source_ == nullptr) {
        EndStreaming();
        VWaveSound::ShareSound(other);
        return;
    }
    Close();
    std::unique_ptr<TZKFileObject> file;
    // The memory path needs a source that is a memory file and a stream in mode kStreamMemory. A
    // memory file that a caller opened in mode kStreamFile is duplicated instead.
    Mode mode = kStreamFile;
    if (auto* memory = static_cast<VMemoryFile*>(stream->source_->DynamicCast("VMemoryFile"));
        memory != nullptr && stream->mode_ == kStreamMemory) {
        // A view of the other's bytes: nothing is copied.
        auto view = std::make_unique<VMemoryFile>();
        // The view reads the other stream's buffer, so that stream must keep its copy for as long
        // as this one streams.
        if (!view || view->Open(memory->GetBuffer(), memory->GetLength()) != 0) return;
        file = std::move(view);
        mode = kStreamMemory;
    } else {
        file.reset(stream->source_->Duplicate());
        if (!file) return;
        // The source's position has moved on with the other stream's reading, so the duplicate is
        // set back to where the data starts.
        file->SeekLarge(static_cast<std::int64_t>(stream->sourceStart_), kSeekBegin);
    }
    TZKFileObject* opened = file.get();
    fileCopy_ = std::move(file);
    // Opened as kStreamFile even for a memory view, so a shared stream gets its own reader thread
    // and the default queue.
    if (OpenPlayer(opened, kStreamFile) != nullptr) return;
    // The real mode is stored afterwards, so that sharing this stream in turn takes the right path
    // again.
    mode_ = mode;
}
