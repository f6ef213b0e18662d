// The sound device that every source talks to. It opens one PCM output for a wave format, runs a
// callback thread that receives the completion of played buffers, keeps the list of the buffer
// handles it made, and offers the stream operations of a source (prepare, release, play, stop,
// pause, restart, position, volume). As a device of its own it plays the handles of one source
// directly, double-buffered: whenever a handle comes back it asks the source for the next one.
// The mixer derives from it and replaces the stream operations.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/core/error.h"
#include "foundation/object/object.h"
#include "foundation/object/typed_ptr_array.h"
#include "platform/audio_output.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "sound/device/sound_buffer_handle.h"
#include "sound/device/wave_stream_buffer.h"
#include "sound/mix/wave_format.h"

class VWaveOutDevice : public TZKObject {
    TZK_DECLARE_CLASS(VWaveOutDevice, TZKObject)
public:
    // A side's volume before any was set.
    static constexpr std::uint32_t kVolumeUnset = 0xFFFFFFFFu;
    // The thread message that tells the callback thread a buffer has been played.
    static constexpr std::uint32_t kMessageBufferDone = 0x401;

    VWaveOutDevice() = default;
    VWaveOutDevice(const VWaveOutDevice&) = delete;
    VWaveOutDevice& operator=(const VWaveOutDevice&) = delete;
    // Closes the device and frees every handle still listed.
    ~VWaveOutDevice() override;

    // Opens the output for the format, closing it first when open.
    TZKError Open(const WaveFormat& format);
    bool IsDeviceOpen() const { return output_ != nullptr; }

    virtual void Close();
    // A handle for the source's data; null when the device is closed or the data is missing.
    virtual SoundBufferHandle* PrepareBuffer(VWaveStreamBuffer* source, const void* data,
                                             std::uint32_t length);
    virtual TZKError ReleaseBuffer(SoundBufferHandle* handle);
    virtual TZKError PlayBuffer(VWaveStreamBuffer* source, SoundBufferHandle* handle);
    virtual TZKError StopStream(VWaveStreamBuffer* source);
    virtual TZKError PauseStream(VWaveStreamBuffer* source);
    virtual TZKError RestartStream(VWaveStreamBuffer* source);
    virtual TZKError Pause();
    virtual TZKError Restart();
    // The source's position in its own samples.
    virtual std::uint64_t GetStreamPosition(VWaveStreamBuffer* source);
    // The requested device volume (each side kVolumeUnset when never set). 0.
    virtual std::int32_t GetVolume(std::uint32_t* left, std::uint32_t* right);
    virtual std::int32_t SetVolume(std::uint32_t left, std::uint32_t right);
    // The source's two volume floats. 0.
    virtual std::int32_t GetStreamVolume(VWaveStreamBuffer* source, float* volumes);
    virtual TZKError SetStreamVolume(VWaveStreamBuffer* source, const float* volumes);
    // The callback thread's loop. 0.
    virtual std::uint32_t ThreadProc();
    // A buffer written to the output has been played.
    virtual void OnBufferDone(platform::PcmBuffer* buffer);

    void Lock() { lock_.Enter(); }
    void Unlock() { lock_.Leave(); }

protected:
    // The handle list: every handle made and not yet released.
    SoundBufferHandle* AddHandle(VWaveStreamBuffer* source, const void* data, std::uint32_t length);
    // Starts the callback thread when there is none; false when it cannot be started.
    bool StartThread();
    // The priority that the callback thread is given when it starts.
    virtual platform::ThreadPriority GetThreadPriority() const { return platform::ThreadPriority::kNormal; }
    // Unlists and frees it; false when it is not listed.
    bool FreeHandle(SoundBufferHandle* handle);
    // Frees every listed handle, the last first.
    void FreeAllHandles();
    // Writes a handle of this device's own to the output for the source.
    void WriteHandle(VWaveStreamBuffer* source, SoundBufferHandle* handle);
    // Applies the requested volume times a source's volume as the output's gain.
    void ApplyGain(const float* sourceVolume);

    mutable platform::CriticalSection lock_;
    std::unique_ptr<platform::PcmOutput> output_;
    WaveFormat format_;
    std::uint32_t volume_[2] = {kVolumeUnset, kVolumeUnset};
    std::uint32_t savedGain_ = 0xFFFFFFFFu;
    bool paused_ = false;

private:
    static std::uint32_t ThreadEntry(void* device);
    static void OnOutputDone(platform::PcmBuffer* buffer, void* device);

    std::unique_ptr<platform::Thread> thread_;
    std::atomic<platform::ThreadId> threadId_{0};
    std::unique_ptr<platform::Event> threadReady_;
    VTypedPtrArray<SoundBufferHandle> handles_;
};

// Holds the device lock for a scope.
class SoundDeviceLock {
public:
    explicit SoundDeviceLock(VWaveOutDevice* device) : device_(device) { device_->Lock(); }
    ~SoundDeviceLock() { device_->Unlock(); }
    SoundDeviceLock(const SoundDeviceLock&) = delete;
    SoundDeviceLock& operator=(const SoundDeviceLock&) = delete;

private:
    VWaveOutDevice* device_;
};
