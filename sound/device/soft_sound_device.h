// A sound device that mixes in software what a hardware mixer would: secondary buffers, each a
// ring of frames in the output format with its own play cursor, volume (hundredths of a decibel,
// -10000 to 0) and pan (-10000 left to 10000 right), mixed block by block into one PCM output. A
// render thread keeps a few blocks queued on the output; a buffer's cursor moves as its frames are
// rendered.
#pragma once
#include <cstdint>
#include <memory>

#include "foundation/object/typed_ptr_array.h"
#include "platform/audio_output.h"
#include "platform/sync.h"
#include "platform/thread.h"
#include "sound/mix/sound_memory.h"
#include "sound/mix/wave_format.h"

class VSoftSoundDevice;

class VSoftSoundBuffer {
public:
    ~VSoftSoundBuffer();
    VSoftSoundBuffer(const VSoftSoundBuffer&) = delete;
    VSoftSoundBuffer& operator=(const VSoftSoundBuffer&) = delete;

    std::uint32_t GetSize() const { return bytes_; }
    // The bytes [offset, offset + length) for writing: null when they do not lie in the buffer.
    // The device lock is held until Unlock.
    std::uint8_t* Lock(std::uint32_t offset, std::uint32_t length);
    void Unlock();
    // Plays from the cursor, looping at the end; Stop keeps the cursor.
    void Play();
    void Stop();
    bool IsPlaying() const;
    // The play cursor in bytes.
    std::uint32_t GetCurrentPosition() const;
    void SetCurrentPosition(std::uint32_t offset);
    void SetVolume(std::int32_t volume);
    void SetPan(std::int32_t pan);
    std::int32_t GetVolume() const { return volume_; }
    std::int32_t GetPan() const { return pan_; }

    static void* operator new(std::size_t size) noexcept { return GlobalOperatorNew(size); }
    static void operator delete(void* address) noexcept { GlobalOperatorDelete(address); }

private:
    friend class VSoftSoundDevice;
    VSoftSoundBuffer(VSoftSoundDevice* device, SoundMemory data, std::uint32_t bytes)
        : device_(device), data_(std::move(data)), bytes_(bytes) {}
    // Adds the frames from the cursor on to the block with the buffer's gains.
    void Render(std::int32_t* block, std::uint32_t frames);

    VSoftSoundDevice* device_;
    SoundMemory data_;
    std::uint32_t bytes_;
    std::uint32_t cursor_ = 0;
    bool playing_ = false;
    std::int32_t volume_ = 0;
    std::int32_t pan_ = 0;
};

class VSoftSoundDevice {
public:
    // Frames rendered at a time and blocks kept queued on the output.
    static constexpr std::uint32_t kBlockFrames = 512;
    static constexpr std::uint32_t kQueuedBlocks = 3;

    ~VSoftSoundDevice();
    VSoftSoundDevice(const VSoftSoundDevice&) = delete;
    VSoftSoundDevice& operator=(const VSoftSoundDevice&) = delete;

    // Opens the PCM output in the format (1 or 2 channels of 8 or 16 bits); null when it cannot.
    static std::unique_ptr<VSoftSoundDevice> Create(const WaveFormat& format);
    // A silent, stopped buffer of the size in bytes (whole frames); null when memory is short.
    std::unique_ptr<VSoftSoundBuffer> CreateBuffer(std::uint32_t bytes);
    // Stops and resumes the whole output.
    void Stop();
    void Play();
    const WaveFormat& GetFormat() const { return format_; }
    // Frames mixed for the output so far.
    std::uint64_t GetRenderedFrames() const { return rendered_.load(); }

    static void* operator new(std::size_t size) noexcept { return GlobalOperatorNew(size); }
    static void operator delete(void* address) noexcept { GlobalOperatorDelete(address); }

private:
    friend class VSoftSoundBuffer;
    explicit VSoftSoundDevice(const WaveFormat& format) : format_(format) {}
    static std::uint32_t RenderThread(void* device);
    static void OnBlockDone(platform::PcmBuffer* buffer, void* device);
    void RenderBlock(std::uint32_t index);

    WaveFormat format_;
    platform::CriticalSection lock_;
    std::unique_ptr<platform::PcmOutput> output_;
    VTypedPtrArray<VSoftSoundBuffer> buffers_;
    SoundMemory blocks_;
    platform::PcmBuffer pcm_[kQueuedBlocks];
    std::unique_ptr<std::int32_t[]> mix_;
    platform::Event blockDone_{false, false};
    std::atomic<bool> ending_{false};
    std::atomic<std::uint64_t> rendered_{0};
    std::unique_ptr<platform::Thread> thread_;
};

// The volume and pan that play a source at left × device left and right × device right (device
// volumes 0 to 0xFFFF): hundredths of a decibel of the louder side, leaning toward it.
void SoftSoundVolumeAndPan(const float* sourceVolume, const std::uint32_t* deviceVolume, std::int32_t* volume,
                           std::int32_t* pan);
