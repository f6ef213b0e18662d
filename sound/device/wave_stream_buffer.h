// A sound source: an object with a wave format and a left and right volume that hands a device
// its data in buffer handles on request and is told when each has been played. The device keeps
// its own state for the source in a channel record that the source owns.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/object/object.h"
#include "sound/device/sound_buffer_handle.h"
#include "sound/mix/wave_format.h"

class VWaveOutDevice;

// A device's state for one source. Destroying it (with the source, or when the source's format or
// device changes) makes the device forget it.
class VSourceChannel {
public:
    virtual ~VSourceChannel() = default;
    // The device that made it.
    virtual const VWaveOutDevice* GetDevice() const = 0;

    static void* operator new(std::size_t size) noexcept { return GlobalOperatorNew(size); }
    static void operator delete(void* address) noexcept { GlobalOperatorDelete(address); }
};

class VWaveStreamBuffer : public TZKObject {
    TZK_DECLARE_CLASS(VWaveStreamBuffer, TZKObject)
public:
    VWaveStreamBuffer() = default;
    VWaveStreamBuffer(const VWaveStreamBuffer&) = delete;
    VWaveStreamBuffer& operator=(const VWaveStreamBuffer&) = delete;
    ~VWaveStreamBuffer() override = default;

    // A handle has been played (or taken back); the device releases it afterwards.
    virtual void OnBufferPlayed(SoundBufferHandle* handle, const void* data, std::uint32_t length) {}
    // The next handle to play, made by the device's PrepareBuffer; null when there is none.
    virtual SoundBufferHandle* RequestNextBuffer(VWaveOutDevice* device) { return nullptr; }

    // The stored format, or null.
    const WaveFormat* GetFormat() const { return hasFormat_ ? &format_ : nullptr; }
    // The format's extra bytes (format.extraSize of them), or null.
    const std::uint8_t* GetFormatExtra() const { return extra_.empty() ? nullptr : extra_.data(); }
    // Destroys the channel record and stores the format (null: none) with its extra bytes. 0.
    std::int32_t SetFormat(const WaveFormat* format, const std::uint8_t* extra = nullptr);

    // Set while a device has the source paused.
    std::uint32_t pausedMark = 0;
    float volume[2] = {1.0f, 1.0f};
    std::unique_ptr<VSourceChannel> channel;

private:
    WaveFormat format_;
    std::vector<std::uint8_t> extra_;
    bool hasFormat_ = false;
};
