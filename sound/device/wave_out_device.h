// The sound device that every source talks to: it makes buffer handles for a source's data, plays
// them, and controls a source's stream (stop, pause, restart, position, volume). It keeps the list
// of the handles it made and the device lock, which other parts hold around sequences of calls.
#pragma once
#include <cstdint>

#include "foundation/core/error.h"
#include "foundation/object/object.h"
#include "foundation/object/typed_ptr_array.h"
#include "platform/sync.h"
#include "sound/device/sound_buffer_handle.h"
#include "sound/device/wave_stream_buffer.h"

class VWaveOutDevice : public TZKObject {
    TZK_DECLARE_CLASS(VWaveOutDevice, TZKObject)
public:
    // A side's volume before any was set.
    static constexpr std::uint32_t kVolumeUnset = 0xFFFFFFFFu;

    VWaveOutDevice() = default;
    VWaveOutDevice(const VWaveOutDevice&) = delete;
    VWaveOutDevice& operator=(const VWaveOutDevice&) = delete;
    // Frees every handle still listed.
    ~VWaveOutDevice() override;

    virtual void Close() = 0;
    // A handle for the source's data; null when the device is closed or the data is missing.
    virtual SoundBufferHandle* PrepareBuffer(VWaveStreamBuffer* source, const void* data,
                                             std::uint32_t length) = 0;
    virtual TZKError ReleaseBuffer(SoundBufferHandle* handle) = 0;
    virtual TZKError PlayBuffer(VWaveStreamBuffer* source, SoundBufferHandle* handle) = 0;
    virtual TZKError StopStream(VWaveStreamBuffer* source) = 0;
    virtual TZKError PauseStream(VWaveStreamBuffer* source) = 0;
    virtual TZKError RestartStream(VWaveStreamBuffer* source) = 0;
    virtual TZKError Pause() = 0;
    virtual TZKError Restart() = 0;
    // The source's position in its own samples.
    virtual std::uint64_t GetStreamPosition(VWaveStreamBuffer* source) = 0;
    // The requested device volume (each side kVolumeUnset when never set). 0.
    virtual std::int32_t GetVolume(std::uint32_t* left, std::uint32_t* right);
    virtual std::int32_t SetVolume(std::uint32_t left, std::uint32_t right) = 0;
    // The source's two volume floats. 0.
    virtual std::int32_t GetStreamVolume(VWaveStreamBuffer* source, float* volumes);
    virtual TZKError SetStreamVolume(VWaveStreamBuffer* source, const float* volumes) = 0;

    void Lock() { lock_.Enter(); }
    void Unlock() { lock_.Leave(); }

protected:
    // The handle list: every handle made and not yet released.
    SoundBufferHandle* AddHandle(VWaveStreamBuffer* source, const void* data, std::uint32_t length);
    bool IsListedHandle(const SoundBufferHandle* handle) const { return handles_.Find(handle) >= 0; }
    // Unlists and frees it; false when it is not listed.
    bool FreeHandle(SoundBufferHandle* handle);
    // Frees every listed handle, the last first.
    void FreeAllHandles();

    platform::CriticalSection lock_;
    std::uint32_t volume_[2] = {kVolumeUnset, kVolumeUnset};
    bool paused_ = false;

private:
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
