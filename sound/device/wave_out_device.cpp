/*
 * Plays one source by keeping up to two of its handles queued on a PCM output. PlayBuffer writes
 * the first handle and asks the source for a second; afterwards each completion is posted to the
 * callback thread, which requests and writes the next handle and then reports the played one.
 * Callers and that thread share the handle list, and lock_ guards it. Nested calls enter lock_
 * again on the same thread, so it has to be recursive. Open must succeed before handles can be
 * prepared or played.
 */
#include "sound/device/wave_out_device.h"

#include <algorithm>
#include <cmath>

#include "foundation/system/task_record.h"
#include "platform/message_queue.h"
#include "sound/device/sound_messages.h"

VWaveOutDevice::~VWaveOutDevice() {
    VWaveOutDevice::Close();
    // Close frees the handles only when an output is open, so those listed without one are freed
    // here.
    FreeAllHandles();
}

std::uint32_t VWaveOutDevice::ThreadEntry(void* device) {
    auto* self = static_cast<VWaveOutDevice*>(device);
    platform::CreateMessageQueue();
    // Set only once the queue exists, because StartThread returns on this event and messages may
    // be posted right after.
    self->threadReady_->Set();
    zrmInitializeTask();
    const std::uint32_t result = self->ThreadProc();
    zrmCloseTask();
    return result;
}

bool VWaveOutDevice::StartThread() {
    if (thread_) return true;
    threadReady_ = std::make_unique<platform::Event>(true, false);
    thread_.reset(platform::Thread::Start(&VWaveOutDevice::ThreadEntry, this, 0));
    if (!thread_) return false;
    // Raising a thread above normal may be refused; it then runs at its own priority.
    thread_->SetPriority(GetThreadPriority());
    // Atomic because OnOutputDone reads it without holding lock_.
    threadId_.store(thread_->Id());
    // The thread has its queue before any completion can be posted to it.
    platform::Event* events[] = {threadReady_.get(), thread_->Ended()};
    // Waiting on the thread's end as well keeps the caller from hanging when the thread ends
    // before it sets threadReady_.
    platform::WaitForAnyEvent(events, 2, platform::kInfinite);
    return true;
}

// Only posts and takes no lock, so a completion raised while Close holds lock_ does not wait for
// it. ThreadProc casts the pointer back from wParam.
void VWaveOutDevice::OnOutputDone(platform::PcmBuffer* buffer, void* device) {
    auto* self = static_cast<VWaveOutDevice*>(device);
    platform::PostThreadMessage(self->threadId_.load(), 0, kMessageBufferDone,
                                reinterpret_cast<std::uintptr_t>(buffer), 0);
}

TZKError VWaveOutDevice::Open(const WaveFormat& format) {
    Close();
    // The thread comes before the output, since completions need a queue to go to. If the output
    // then fails to open, the thread stays until the next Close.
    if (!StartThread()) return kMessageDeviceOpenFailed;
    platform::PcmFormat pcm;
    pcm.samplesPerSec = format.samplesPerSec;
    pcm.channels = format.channels;
    pcm.bitsPerSample = format.bitsPerSample;
    std::unique_ptr<platform::PcmOutput> output =
        platform::OpenPcmOutput(pcm, &VWaveOutDevice::OnOutputDone, this);
    if (!output) {
        TraceMessage("音声出力デバイスを開けませんでした。(WAVE_MAPPER)\n");
        return kMessageDeviceOpenFailed;
    }
    platform::CriticalSectionGuard guard(lock_);
    savedGain_ = output->GetGain();
    output_ = std::move(output);
    format_ = format;
    // The gain word holds left in its low 16 bits and right in its high 16: 0x8000FFFF gives left
    // 0xFFFF and right 0x8000. If either side was never set, both are taken from the output.
    if (volume_[0] == kVolumeUnset || volume_[1] == kVolumeUnset) {
        volume_[0] = savedGain_ & 0xFFFF;
        volume_[1] = savedGain_ >> 16;
    } else {
        // Each side is capped before packing, so that a left volume such as 0x12000 cannot spill
        // into the right half.
        output_->SetGain(std::min(volume_[0], 0xFFFFu) | std::min(volume_[1], 0xFFFFu) << 16);
    }
    paused_ = false;
    return nullptr;
}

void VWaveOutDevice::Close() {
    {
        platform::CriticalSectionGuard guard(lock_);
        if (output_) {
            output_->Reset();
            // Puts back the gain found by Open, which needs the output still open.
            output_->SetGain(savedGain_);
            FreeAllHandles();
            // Returns once the output reads none of the buffers any more.
            output_->Close();
            output_.reset();
            format_ = WaveFormat{};
        }
    }
    // Done after lock_ has been left: the thread may be in OnBufferDone waiting for that lock and
    // could not reach the quit message otherwise.
    if (thread_) {
        platform::PostThreadMessage(thread_->Id(), 0, platform::kMessageQuit, 0, 0);
        thread_->Ended()->Wait(3000);
        thread_.reset();
    }
}

std::uint32_t VWaveOutDevice::ThreadProc() {
    platform::Message message;
    while (platform::GetMessage(&message)) {
        // Completions are posted to the thread and so have no target. OnBufferDone is virtual,
        // which lets a derived device handle them in its own way.
        if (message.target == 0 && message.code == kMessageBufferDone) {
            OnBufferDone(reinterpret_cast<platform::PcmBuffer*>(message.wParam));
        } else {
            platform::DispatchMessage(message);
        }
    }
    return 0;
}

// The pointer is compared with the output member of the listed handles before anything is read
// through it; one that matches none is ignored.
void VWaveOutDevice::OnBufferDone(platform::PcmBuffer* buffer) {
    if (buffer == nullptr) return;
    platform::CriticalSectionGuard guard(lock_);
    for (std::int32_t i = handles_.GetCount() - 1; i >= 0; --i) {
        SoundBufferHandle* handle = handles_.GetAt(i);
        if (&handle->output != buffer) continue;
        // Values 0 and 1 in user are the markers kRead and kPassed; only a larger value is a
        // source pointer that may be cast.
        if (handle->user > SoundBufferHandle::kPassed) {
            auto* source = reinterpret_cast<VWaveStreamBuffer*>(handle->user);
            // The next handle is queued before the played one is reported, so the work in
            // OnBufferPlayed does not delay the output's data.
            if (SoundBufferHandle* next = source->RequestNextBuffer(this)) WriteHandle(source, next);
            source->OnBufferPlayed(handle, handle->data, handle->length);
        }
        return;
    }
}

// Records the source in user, where OnBufferDone finds it when the buffer comes back. Setting
// output.data also marks the handle as written, which ReleaseBuffer tests. The callers here hold
// lock_.
void VWaveOutDevice::WriteHandle(VWaveStreamBuffer* source, SoundBufferHandle* handle) {
    handle->user = reinterpret_cast<std::uintptr_t>(source);
    handle->output.data = handle->data;
    handle->output.length = handle->length;
    if (output_) output_->Write(&handle->output);
}

SoundBufferHandle* VWaveOutDevice::PrepareBuffer(VWaveStreamBuffer* source, const void* data,
                                                 std::uint32_t length) {
    // Null data is accepted only together with a length of 0.
    if (!output_ || (data == nullptr && length != 0)) return nullptr;
    return AddHandle(source, data, length);
}

// A handle that was never written has no output.data and is freed at once. A written one gives the
// pending code until its done flag is set, and the caller then has to release it again.
TZKError VWaveOutDevice::ReleaseBuffer(SoundBufferHandle* handle) {
    platform::CriticalSectionGuard guard(lock_);
    if (!output_) return kMessageDeviceNotOpen;
    if (handle == nullptr || handles_.Find(handle) < 0) return kMessageBadHandleDevice;
    // A handle that the output still reads stays until it has been played.
    if (handle->output.data != nullptr && !handle->output.done.load())
        return MakeErrorCode(kErrorCodePending);
    FreeHandle(handle);
    return nullptr;
}

TZKError VWaveOutDevice::PlayBuffer(VWaveStreamBuffer* source, SoundBufferHandle* handle) {
    if (!output_) return kMessageDeviceNotOpen;
    if (handle == nullptr) return kMessageBadHandleDevice;
    // Held across RequestNextBuffer, where the source's call to PrepareBuffer enters the lock
    // again through AddHandle.
    platform::CriticalSectionGuard guard(lock_);
    if (handles_.Find(handle) < 0) return kMessageBadHandleDevice;
    WriteHandle(source, handle);
    // Two buffers queued, so that the output never waits for the next.
    if (SoundBufferHandle* next = source->RequestNextBuffer(this)) WriteHandle(source, next);
    return nullptr;
}

TZKError VWaveOutDevice::StopStream(VWaveStreamBuffer* source) {
    if (!output_) return kMessageDeviceNotOpen;
    // Resets the whole output, which is enough because this device plays a single source.
    output_->Reset();
    return nullptr;
}

TZKError VWaveOutDevice::PauseStream(VWaveStreamBuffer* source) {
    source->pausedMark = 1;
    return Pause();
}

TZKError VWaveOutDevice::RestartStream(VWaveStreamBuffer* source) {
    source->pausedMark = 0;
    return Restart();
}

TZKError VWaveOutDevice::Pause() {
    if (!output_) return kMessageDeviceNotOpen;
    if (!output_->Pause()) return MakeErrorCode(kErrorCodeGeneral);
    paused_ = true;
    return nullptr;
}

TZKError VWaveOutDevice::Restart() {
    if (!output_) return kMessageDeviceNotOpen;
    // Restarting an output that is not paused succeeds without calling it.
    if (paused_) {
        if (!output_->Restart()) return MakeErrorCode(kErrorCodeGeneral);
        paused_ = false;
    }
    return nullptr;
}

std::uint64_t VWaveOutDevice::GetStreamPosition(VWaveStreamBuffer* source) {
    return output_ ? output_->GetPosition() : 0;
}

std::int32_t VWaveOutDevice::GetVolume(std::uint32_t* left, std::uint32_t* right) {
    *left = volume_[0];
    *right = volume_[1];
    return 0;
}

std::int32_t VWaveOutDevice::SetVolume(std::uint32_t left, std::uint32_t right) {
    platform::CriticalSectionGuard guard(lock_);
    volume_[0] = left;
    volume_[1] = right;
    if (!output_) return 0;
    // The first listed handle tells which source is playing. With an empty list, or a marker in
    // user, the device volume is applied alone.
    SoundBufferHandle* first = handles_.GetAt(0);
    if (first != nullptr && first->user > SoundBufferHandle::kPassed) {
        // The output plays device volume × source volume.
        ApplyGain(reinterpret_cast<VWaveStreamBuffer*>(first->user)->volume);
    } else {
        output_->SetGain(std::min(left, 0xFFFFu) | std::min(right, 0xFFFFu) << 16);
    }
    return 0;
}

std::int32_t VWaveOutDevice::GetStreamVolume(VWaveStreamBuffer* source, float* volumes) {
    volumes[0] = source->volume[0];
    volumes[1] = source->volume[1];
    return 0;
}

TZKError VWaveOutDevice::SetStreamVolume(VWaveStreamBuffer* source, const float* volumes) {
    platform::CriticalSectionGuard guard(lock_);
    source->volume[0] = volumes[0];
    source->volume[1] = volumes[1];
    if (output_) ApplyGain(volumes);
    return nullptr;
}

// Needs an open output. Each side is multiplied, truncated, made positive and capped: a device
// volume of 32768 with a source volume of 0.5 gives 16384, and -0.5 gives the same.
void VWaveOutDevice::ApplyGain(const float* sourceVolume) {
    std::uint32_t sides[2];
    for (int i = 0; i < 2; ++i) {
        const double scaled = std::fabs(std::trunc(static_cast<double>(volume_[i]) * sourceVolume[i]));
        sides[i] = scaled >= 65535.0 ? 0xFFFFu : static_cast<std::uint32_t>(scaled);
    }
    output_->SetGain(sides[0] | sides[1] << 16);
}

SoundBufferHandle* VWaveOutDevice::AddHandle(VWaveStreamBuffer* source, const void* data,
                                             std::uint32_t length) {
    auto* handle = new SoundBufferHandle;
    // The record's operator new is noexcept, so a failed allocation arrives here as null and not
    // as an exception.
    if (handle == nullptr) return nullptr;
    handle->data = static_cast<const std::uint8_t*>(data);
    handle->length = length;
    handle->bufferLength = length;
    handle->user = reinterpret_cast<std::uintptr_t>(source);
    platform::CriticalSectionGuard guard(lock_);
    // An unlisted handle would have no owner, so it is deleted when the list cannot take it.
    if (handles_.Add(handle) < 0) {
        delete handle;
        return nullptr;
    }
    return handle;
}

// Being listed is what makes a handle this device's own; the pointer is only compared until it has
// been found.
bool VWaveOutDevice::FreeHandle(SoundBufferHandle* handle) {
    platform::CriticalSectionGuard guard(lock_);
    const std::int32_t index = handle != nullptr ? handles_.Find(handle) : -1;
    if (index < 0) return false;
    handles_.RemoveAt(index);
    delete handle;
    return true;
}

void VWaveOutDevice::FreeAllHandles() {
    platform::CriticalSectionGuard guard(lock_);
    for (std::int32_t i = handles_.GetCount() - 1; i >= 0; --i) delete handles_.GetAt(i);
    handles_.RemoveAll();
}
