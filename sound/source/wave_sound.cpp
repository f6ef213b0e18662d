/*
 * Plays sound data held in memory by handing pieces of it to an output device. A play call stops
 * the old stream, sets the pass fields and submits a first handle; after that the device pulls
 * further pieces through RequestNextBuffer and reports finished ones to OnBufferPlayed. The end is
 * signalled once the last handle is reported and no further piece is due. The loading methods
 * start with Close, so a stream is stopped before its format and data are replaced.
 */
#include "sound/source/wave_sound.h"

#include <cstring>

#include "sound/mixer/wave_mixing_server.h"
#include "sound/source/sample_units.h"
#include "sound/source/wave_file.h"

// The device is remembered here so that the destructor unlocks the one that was locked, even if
// device_ changes within the scope.
VWaveSound::PlayLock::PlayLock(VWaveSound* sound) : sound_(sound), device_(sound->device_) {
    if (device_ != nullptr) device_->Lock();
    sound_->lock_.Enter();
}

VWaveSound::PlayLock::~PlayLock() {
    sound_->lock_.Leave();
    if (device_ != nullptr) device_->Unlock();
}

VWaveSound::~VWaveSound() {
    // Virtual dispatch in a destructor stops at this class, so a derived class's Close does not
    // run here.
    VWaveSound::Close();
}

std::uint32_t VWaveSound::MillisecondsToSamples(std::uint32_t milliseconds) const {
    return ::MillisecondsToSamples(GetFormat(), milliseconds);
}
std::uint32_t VWaveSound::SamplesToMilliseconds(std::uint32_t samples) const {
    return ::SamplesToMilliseconds(GetFormat(), samples);
}
std::uint32_t VWaveSound::SamplesToBytes(std::uint32_t samples) const {
    return ::SamplesToBytes(GetFormat(), GetFormatExtra(), samples);
}
std::uint32_t VWaveSound::BytesToSamples(std::uint32_t bytes) const {
    return ::BytesToSamples(GetFormat(), GetFormatExtra(), bytes);
}

std::uint32_t VWaveSound::DataSampleCount() const {
    return BytesToSamples(dataLength_);
}

SoundBufferHandle* VWaveSound::RequestNextBuffer(VWaveOutDevice* device) {
    platform::CriticalSectionGuard guard(lock_);
    // The whole pass has been handed over. Without a loop, exhausted_ tells OnBufferPlayed that
    // lastHandle_ is the final one.
    if (next_ >= end_) {
        if (!loop_) {
            exhausted_ = true;
            return nullptr;
        }
        // loopOffset_ sums the lengths of the passes already handed over, for GetPosition. With
        // 10000 samples and a loop start of 2000, the first pass from 0 adds 10000 and each later
        // one 8000.
        if (loopStart_ < end_) loopOffset_ += end_ - passStart_;
        next_ = passStart_ = loopStart_;
    }
    const WaveFormat* format = GetFormat();
    if (format == nullptr || data_ == nullptr) return nullptr;
    const std::uint32_t start = SamplesToBytes(next_);
    std::uint32_t length;
    // PCM goes out in blocks, and the rest of the pass as one last piece: 10000 samples in blocks
    // of 4096 give 4096, 4096 and 1808. Another coding takes the second branch and sends all that
    // is left of the pass at once.
    if (format->formatTag == kWaveFormatPcm && next_ < end_ && end_ - next_ >= block_) {
        length = SamplesToBytes(block_);
        next_ += block_;
    } else {
        const std::uint32_t stop = SamplesToBytes(end_);
        length = stop > start ? stop - start : 0;
        next_ = end_;
    }
    // Never past the data, whatever range was asked for.
    if (start >= dataLength_) length = 0;
    // If start lies past the data, this subtraction can wrap, but length is already 0 and stays
    // so.
    if (length > dataLength_ - start) length = dataLength_ - start;
    SoundBufferHandle* handle = length != 0 ? device->PrepareBuffer(this, data_ + start, length) : nullptr;
    if (handle == nullptr) {
        // lastHandle_ keeps the previous handle, so the sound ends when that one has been played.
        exhausted_ = true;
        return nullptr;
    }
    lastHandle_ = handle;
    return handle;
}

// The caller holds lock_. Clearing exhausted_ keeps a second report of the same handle from
// signalling again.
void VWaveSound::SignalEnd() {
    playing_ = false;
    exhausted_ = false;
    lastHandle_ = nullptr;
    if (endEvent_ != nullptr) endEvent_->Set();
    if (window_ != 0)
        platform::PostMessage(window_, message_, reinterpret_cast<std::uintptr_t>(this), messageValue_);
}

void VWaveSound::OnBufferPlayed(SoundBufferHandle* handle, const void* data, std::uint32_t length) {
    platform::CriticalSectionGuard guard(lock_);
    // Both tests are needed: earlier handles finish while later ones still wait, and the newest
    // handle is not the final one until a request has found nothing more to send.
    if (handle == lastHandle_ && exhausted_) SignalEnd();
}

TZKError VWaveSound::SubmitFirst(SoundBufferHandle* handle, std::uint32_t leadMs) {
    // Only the mixer can queue with a lead; on another device leadMs has no effect.
    if (device_->IsKindOf("VWaveMixingServer"))
        return static_cast<VWaveMixingServer*>(device_)->QueueBuffer(this, handle, leadMs);
    return device_->PlayBuffer(this, handle);
}

TZKError VWaveSound::StopPlaying() {
    // playing_ becomes true only after a device has accepted a handle, so this test also lets
    // Close run without a device.
    if (!playing_) return nullptr;
    playing_ = false;
    const TZKError result = device_->StopStream(this);
    pausedMark = 0;
    return result;
}

TZKError VWaveSound::Play(bool loop, platform::Event* endEvent) {
    // The -1 becomes loop start 0, so a loop repeats the whole sound.
    return PlayEx(-1, loop, endEvent, kDefaultLeadMs, 0);
}

TZKError VWaveSound::PlayLoop(std::int32_t loopStart, bool loop, platform::Event* endEvent) {
    return PlayEx(loopStart, loop, endEvent, kDefaultLeadMs, 0);
}

TZKError VWaveSound::PlayEx(std::int32_t loopStart, bool loop, platform::Event* endEvent,
                            std::uint32_t leadMs, std::uint32_t startSample) {
    if (device_ == nullptr || data_ == nullptr || GetFormat() == nullptr)
        return MakeErrorCode(kErrorCodeGeneral);
    PlayLock lock(this);
    // The old stream stops before the fields it reads its pieces from are replaced.
    StopPlaying();
    const std::uint32_t samples = DataSampleCount();
    if (startSample >= samples) startSample = 0;
    loop_ = loop;
    endEvent_ = endEvent;
    loopStart_ = loopStart < 0 ? 0 : static_cast<std::uint32_t>(loopStart);
    exhausted_ = false;
    passStart_ = startSample;
    // The first pass goes out below as a single handle, so next_ already stands at the end: the
    // device's next request starts a loop pass or finishes the sound.
    end_ = next_ = samples;
    block_ = kLoopPieceSamples;
    loopOffset_ = 0;
    std::uint32_t start = SamplesToBytes(startSample);
    if (start >= dataLength_) start = 0;
    lastHandle_ = device_->PrepareBuffer(this, data_ + start, dataLength_ - start);
    const TZKError result = SubmitFirst(lastHandle_, leadMs);
    playing_ = result == nullptr;
    return result;
}

TZKError VWaveSound::PlayRange(std::uint32_t startSample, std::int32_t endSample, bool loop,
                               std::int32_t loopStart) {
    if (device_ == nullptr || data_ == nullptr || GetFormat() == nullptr)
        return MakeErrorCode(kErrorCodeGeneral);
    PlayLock lock(this);
    StopPlaying();
    const std::uint32_t samples = DataSampleCount();
    if (startSample > samples) startSample = 0;
    loopStart_ = loopStart < 0 ? 0 : static_cast<std::uint32_t>(loopStart);
    end_ = endSample < 0 || static_cast<std::uint32_t>(endSample) > samples
               ? samples
               : static_cast<std::uint32_t>(endSample);
    loop_ = loop;
    block_ = GetFormat()->samplesPerSec / 8;
    // A block of 0 would never move next_ forward. The division gives 0 for rates below 8; 44100
    // Hz gives 5512 samples.
    if (block_ == 0) block_ = 1;
    exhausted_ = false;
    next_ = passStart_ = startSample;
    lastHandle_ = nullptr;
    loopOffset_ = 0;
    // The first piece comes from the same method the device calls later, so the pass fields must
    // be set by now. It enters lock_ again while PlayLock holds it, which relies on the lock being
    // re-entrant.
    SoundBufferHandle* handle = RequestNextBuffer(device_);
    // An empty range that does not loop gives no handle. That is reported as success, and playing_
    // stays false.
    if (handle == nullptr) return nullptr;
    const TZKError result = device_->PlayBuffer(this, handle);
    playing_ = result == nullptr;
    return result;
}

TZKError VWaveSound::Stop() {
    if (device_ == nullptr) return MakeErrorCode(kErrorCodeGeneral);
    PlayLock lock(this);
    return StopPlaying();
}

TZKError VWaveSound::Pause() {
    if (device_ == nullptr) return MakeErrorCode(kErrorCodeGeneral);
    PlayLock lock(this);
    // Pausing a sound that is not playing does nothing and succeeds. playing_ is left as it is, so
    // IsPlaying stays true during a pause.
    return playing_ ? device_->PauseStream(this) : nullptr;
}

TZKError VWaveSound::Restart() {
    if (device_ == nullptr) return MakeErrorCode(kErrorCodeGeneral);
    PlayLock lock(this);
    return playing_ ? device_->RestartStream(this) : nullptr;
}

std::int32_t VWaveSound::SetLoopRange(std::int32_t loopStart, std::int32_t endSample, bool loop) {
    // The sound's lock is enough, since nothing here calls the device; its next request works with
    // the new values.
    platform::CriticalSectionGuard guard(lock_);
    loopStart_ = loopStart < 0 ? 0 : static_cast<std::uint32_t>(loopStart);
    loop_ = loop;
    end_ = endSample < 0 ? DataSampleCount() : static_cast<std::uint32_t>(endSample);
    return 0;
}

std::int32_t VWaveSound::GetVolume(float* left, float* right) {
    *left = volume[0];
    *right = volume[1];
    return 0;
}

std::int32_t VWaveSound::SetVolume(float left, float right) {
    const float volumes[2] = {left, right};
    // With a device the change goes through the stream; without one the values are kept in volume,
    // where GetVolume reads them.
    if (device_ != nullptr) {
        device_->SetStreamVolume(this, volumes);
    } else {
        volume[0] = left;
        volume[1] = right;
    }
    return 0;
}

void VWaveSound::ReleaseData() {
    // For borrowed or shared data ownedData_ is empty, so only the pointer is dropped and the
    // memory stays with its owner.
    ownedData_.reset();
    data_ = nullptr;
    dataLength_ = 0;
}

void VWaveSound::Close() {
    PlayLock lock(this);
    // The device was given pointers into the data, so the stream has to stop before the data is
    // released.
    StopPlaying();
    SetFormat(nullptr);
    ReleaseData();
}

void VWaveSound::ShareSound(VWaveSound* other) {
    Close();
    PlayLock lock(this);
    SetFormat(other->GetFormat(), other->GetFormatExtra());
    // ownedData_ stays empty, which keeps this sound from freeing the other's memory.
    data_ = other->data_;
    dataLength_ = other->dataLength_;
}

TZKError VWaveSound::ReadWaveFile(TZKFileObject* file) {
    Close();
    PlayLock lock(this);
    WaveFileContents contents;
    const TZKError error = ::ReadWaveFile(file, &contents);
    // This comes before the error test so that the format survives a failed data read. data_ is
    // then null, and PlayEx and PlayRange refuse to start.
    if (contents.hasFormat)
        SetFormat(&contents.format, contents.extra.empty() ? nullptr : contents.extra.data());
    if (error != nullptr) return error;
    ownedData_ = std::move(contents.data);
    data_ = ownedData_.get();
    dataLength_ = contents.dataLength;
    return nullptr;
}

std::int32_t VWaveSound::WriteWaveFile(TZKFileObject* file) {
    platform::CriticalSectionGuard guard(lock_);
    const WaveFormat* format = GetFormat();
    if (format == nullptr) return 1;
    return ::WriteWaveFile(file, *format, GetFormatExtra(), data_, dataLength_);
}

TZKError VWaveSound::SetSoundData(const WaveFormat* format, const std::uint8_t* extra, const void* data,
                                  std::uint32_t length) {
    Close();
    PlayLock lock(this);
    SetFormat(format, extra);
    // The format is set but data_ stays null, as it does when the allocation below fails.
    if (length == 0) return nullptr;
    SoundMemory copy = AllocateSoundMemory(length);
    if (!copy) return kNoMemoryText;
    std::memcpy(copy.get(), data, length);
    ownedData_ = std::move(copy);
    data_ = ownedData_.get();
    dataLength_ = length;
    return nullptr;
}

TZKError VWaveSound::AttachSoundData(const WaveFormat* format, const std::uint8_t* extra, const void* data,
                                     std::uint32_t length) {
    Close();
    PlayLock lock(this);
    SetFormat(format, extra);
    data_ = static_cast<const std::uint8_t*>(data);
    dataLength_ = data != nullptr ? length : 0;
    return nullptr;
}

void VWaveSound::SetOutputDevice(VWaveOutDevice* device) {
    PlayLock lock(this);
    if (device == device_) return;
    // device_ still names the old device here, so the stop reaches the one that is playing; the
    // pointer changes last.
    StopPlaying();
    channel.reset();
    device_ = device;
}

void VWaveSound::SetEndMessage(platform::WindowHandle window, std::uint32_t message, std::uint32_t value) {
    platform::CriticalSectionGuard guard(lock_);
    window_ = window;
    message_ = message;
    messageValue_ = value;
}

bool VWaveSound::IsPlaying() {
    platform::CriticalSectionGuard guard(lock_);
    return playing_;
}

std::uint64_t VWaveSound::GetPosition() {
    if (device_ == nullptr) return 0;
    PlayLock lock(this);
    const std::uint64_t p = device_->GetStreamPosition(this);
    // The stream position counts on through the passes. With loopOffset_ 10000 and passStart_
    // 2000, position 10500 is sample 2500.
    if (p >= loopOffset_) return p - loopOffset_ + passStart_;
    // A loop pass has been handed over but has not begun to play.
    if (loopStart_ >= end_) return p;
    // Counts back from the end of the pass, and the remainder drops whole passes handed over
    // early. With end 10000, loop start 2000, loopOffset_ 18000 and p 9500, 8500 % 8000 = 500
    // gives sample 9500.
    return end_ - (loopOffset_ - p) % (end_ - loopStart_);
}
