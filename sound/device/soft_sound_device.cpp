/*
 * Mixes playing buffers in software and feeds the result to a PCM output through a ring of blocks.
 * Create renders and queues every block, then starts a thread; each completion wakes it to render
 * the finished blocks again and requeue them. The device's lock guards the buffer list and the
 * buffers' playing state, so changes take effect between blocks. Buffers keep a plain pointer to
 * their device and unregister through it, so the device must outlive them.
 */
#include "sound/device/soft_sound_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sound/mix/mixing_routines.h"
#include "sound/mix/sample_access.h"

VSoftSoundBuffer::~VSoftSoundBuffer() {
    // Waits for a block being rendered; once removed, the buffer is out of the render thread's
    // reach. One whose registration failed is not in the list, hence the index test.
    platform::CriticalSectionGuard guard(device_->lock_);
    const std::int32_t index = device_->buffers_.Find(this);
    if (index >= 0) device_->buffers_.RemoveAt(index);
}

std::uint8_t* VSoftSoundBuffer::Lock(std::uint32_t offset, std::uint32_t length) {
    // Written as a subtraction because offset + length could wrap.
    if (offset > bytes_ || length > bytes_ - offset) return nullptr;
    // Stays held until Unlock, which keeps the mixer from reading half-written data but also stops
    // all rendering, so hold it briefly. A null return has not taken the lock and must not be
    // followed by Unlock.
    device_->lock_.Enter();
    return data_.get() + offset;
}

void VSoftSoundBuffer::Unlock() {
    device_->lock_.Leave();
}

void VSoftSoundBuffer::Play() {
    platform::CriticalSectionGuard guard(device_->lock_);
    playing_ = true;
}

void VSoftSoundBuffer::Stop() {
    platform::CriticalSectionGuard guard(device_->lock_);
    // The cursor is left alone, so Play resumes where the sound stopped.
    playing_ = false;
}

bool VSoftSoundBuffer::IsPlaying() const {
    platform::CriticalSectionGuard guard(device_->lock_);
    return playing_;
}

std::uint32_t VSoftSoundBuffer::GetCurrentPosition() const {
    platform::CriticalSectionGuard guard(device_->lock_);
    // Moves by whole blocks as they are rendered, ahead of what is being heard.
    return cursor_;
}

void VSoftSoundBuffer::SetCurrentPosition(std::uint32_t offset) {
    platform::CriticalSectionGuard guard(device_->lock_);
    const std::uint32_t frame = device_->format_.blockAlign;
    // Rounded down to a frame so channels stay in step: with 4-byte frames 10 becomes 8. An offset
    // at or past the end starts over.
    cursor_ = offset < bytes_ ? offset / frame * frame : 0;
}

void VSoftSoundBuffer::SetVolume(std::int32_t volume) {
    platform::CriticalSectionGuard guard(device_->lock_);
    volume_ = std::clamp(volume, -10000, 0);
}

void VSoftSoundBuffer::SetPan(std::int32_t pan) {
    platform::CriticalSectionGuard guard(device_->lock_);
    pan_ = std::clamp(pan, -10000, 10000);
}

// Adds to the block instead of overwriting it, and expects the caller to hold the device's lock.
void VSoftSoundBuffer::Render(std::int32_t* block, std::uint32_t frames) {
    const WaveFormat& format = device_->format_;
    // Hundredths of a decibel as amplitude; the pan takes the far side down.
    const double amplitude = volume_ <= -10000 ? 0.0 : std::pow(10.0, volume_ / 2000.0);
    // Volume -600 is an amplitude of about 0.501; a pan of 600 lowers the left side by the same
    // factor again and leaves the right as it is.
    const double left = pan_ > 0 ? amplitude * std::pow(10.0, -pan_ / 2000.0) : amplitude;
    const double right = pan_ < 0 ? amplitude * std::pow(10.0, pan_ / 2000.0) : amplitude;
    // Fixed point with 65536 as unity, so 0.501 becomes about 32846 and the loop needs no floating
    // point.
    const std::int32_t gains[2] = {
        static_cast<std::int32_t>(std::lrint(left * 65536.0)),
        static_cast<std::int32_t>(std::lrint((format.channels == 2 ? right : left) * 65536.0))};
    const std::uint32_t channels = format.channels;
    for (std::uint32_t f = 0; f < frames; ++f) {
        const std::uint8_t* at = data_.get() + cursor_;
        for (std::uint32_t c = 0; c < channels; ++c) {
            const std::int32_t sample =
                format.bitsPerSample == 8 ? (at[c] - 128) << 8 : LoadSample16(at + 2 * c);
            block[f * channels + c] += static_cast<std::int32_t>((std::int64_t{sample} * gains[c]) >> 16);
        }
        cursor_ += format.blockAlign;
        // Playback loops: a playing buffer continues from its start until it is stopped.
        if (cursor_ >= bytes_) cursor_ = 0;
    }
}

std::unique_ptr<VSoftSoundDevice> VSoftSoundDevice::Create(const WaveFormat& format) {
    if (!IsMixableFormat(format)) return nullptr;
    const WaveFormat pcm = MakePcmFormat(format.samplesPerSec, format.channels, format.bitsPerSample);
    std::unique_ptr<VSoftSoundDevice> device(new VSoftSoundDevice(pcm));
    if (!device) return nullptr;
    device->blocks_ = AllocateSoundMemory(std::uint64_t{kQueuedBlocks} * kBlockFrames * pcm.blockAlign);
    device->mix_.reset(new std::int32_t[kBlockFrames * pcm.channels]);
    if (!device->blocks_) return nullptr;
    platform::PcmFormat output;
    output.samplesPerSec = pcm.samplesPerSec;
    output.channels = pcm.channels;
    output.bitsPerSample = pcm.bitsPerSample;
    device->output_ = platform::OpenPcmOutput(output, &VSoftSoundDevice::OnBlockDone, device.get());
    // Early returns destroy the device, whose destructor copes with a missing thread or output.
    if (!device->output_) return nullptr;
    // No buffer exists yet, so these blocks are silence. Queuing them in index order before the
    // thread starts is what lets it begin at block 0 as the oldest.
    for (std::uint32_t i = 0; i < kQueuedBlocks; ++i) {
        device->pcm_[i].data = device->blocks_.get() + std::size_t{i} * kBlockFrames * pcm.blockAlign;
        device->pcm_[i].length = kBlockFrames * pcm.blockAlign;
        device->RenderBlock(i);
        device->output_->Write(&device->pcm_[i]);
    }
    device->thread_.reset(platform::Thread::Start(&VSoftSoundDevice::RenderThread, device.get(), 0));
    if (!device->thread_) return nullptr;
    return device;
}

VSoftSoundDevice::~VSoftSoundDevice() {
    if (thread_) {
        // Set before the event, so the woken thread sees it. The output is closed only after the
        // thread has ended, otherwise a block could still be written to it.
        ending_.store(true);
        blockDone_.Set();
        thread_->Ended()->Wait(platform::kInfinite);
    }
    // Returns once the output reads no block any more.
    if (output_) output_->Close();
}

std::unique_ptr<VSoftSoundBuffer> VSoftSoundDevice::CreateBuffer(std::uint32_t bytes) {
    // A trailing part of a frame is dropped, so the cursor always meets the end on a frame
    // boundary.
    bytes = bytes / format_.blockAlign * format_.blockAlign;
    SoundMemory data = AllocateSoundMemory(bytes);
    if (!data) return nullptr;
    FillSilence(format_, data.get(), bytes / format_.blockAlign);
    std::unique_ptr<VSoftSoundBuffer> buffer(new VSoftSoundBuffer(this, std::move(data), bytes));
    platform::CriticalSectionGuard guard(lock_);
    if (!buffer || buffers_.Add(buffer.get()) < 0) return nullptr;
    return buffer;
}

void VSoftSoundDevice::Stop() {
    output_->Pause();
}

void VSoftSoundDevice::Play() {
    output_->Restart();
}

// Only signals; the mixing is left to the render thread, so the output's callback stays short.
void VSoftSoundDevice::OnBlockDone(platform::PcmBuffer*, void* device) {
    static_cast<VSoftSoundDevice*>(device)->blockDone_.Set();
}

std::uint32_t VSoftSoundDevice::RenderThread(void* device) {
    auto* self = static_cast<VSoftSoundDevice*>(device);
    std::uint32_t next = 0;
    for (;;) {
        // Blocks come back in the order they were queued; each is rendered anew and queued again.
        // A wait that times out looks again, for outputs that report no completions.
        self->blockDone_.Wait(10);
        if (self->ending_.load()) return 0;
        // Several blocks may have finished by one wake-up, so all that are done are handled before
        // waiting again.
        while (self->pcm_[next].done.load()) {
            self->RenderBlock(next);
            self->output_->Write(&self->pcm_[next]);
            next = (next + 1) % kQueuedBlocks;
        }
    }
}

void VSoftSoundDevice::RenderBlock(std::uint32_t index) {
    // Held for the whole block, so no buffer can be removed or changed while it is being mixed.
    platform::CriticalSectionGuard guard(lock_);
    const std::uint32_t samples = kBlockFrames * format_.channels;
    std::fill(mix_.get(), mix_.get() + samples, 0);
    for (std::int32_t i = 0; i < buffers_.GetCount(); ++i) {
        VSoftSoundBuffer* buffer = buffers_.GetAt(i);
        if (buffer->playing_) buffer->Render(mix_.get(), kBlockFrames);
    }
    rendered_.fetch_add(kBlockFrames);
    std::uint8_t* out = blocks_.get() + std::size_t{index} * kBlockFrames * format_.blockAlign;
    for (std::uint32_t i = 0; i < samples; ++i) {
        // Saturated once, after all buffers are summed: 30000 + 30000 - 40000 keeps its 20000,
        // which clamping along the way would have spoiled.
        const std::int32_t value = Saturate16(mix_[i]);
        if (format_.bitsPerSample == 8) {
            // The shift leaves -128..127, moved to the unsigned 0..255 with silence at 128.
            out[i] = static_cast<std::uint8_t>((value >> 8) + 128);
        } else {
            StoreSample16(out + 2 * i, value);
        }
    }
}

// Turns two side levels into one volume for the louder side and a pan that lowers the other, the
// form Render takes. Levels 1.0 and 0.5 at device volume 65535 give volume 0 and pan -602, towards
// the left.
void SoftSoundVolumeAndPan(const float* sourceVolume, const std::uint32_t* deviceVolume, std::int32_t* volume,
                           std::int32_t* pan) {
    const double left = static_cast<double>(sourceVolume[0]) * deviceVolume[0] / 65535.0;
    const double right = static_cast<double>(sourceVolume[1]) * deviceVolume[1] / 65535.0;
    const double louder = std::max(left, right);
    const double quieter = std::min(left, right);
    // Near silence is settled here, before the logarithm and the division by louder; the negated
    // test also catches a louder that is not a number.
    if (!(louder >= 1e-6)) {
        *volume = -10000;
        *pan = 0;
        return;
    }
    *volume = static_cast<std::int32_t>(std::clamp(std::trunc(2000.0 * std::log10(louder)), -10000.0, 0.0));
    const double ratio = quieter / louder;
    const std::int32_t magnitude =
        ratio >= 1e-6 ? static_cast<std::int32_t>(std::min(std::trunc(-2000.0 * std::log10(ratio)), 10000.0))
                      : 10000;
    *pan = left > right ? -magnitude : (right > left ? magnitude : 0);
}
