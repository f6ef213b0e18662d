// A sound source for the mixer's tests: it holds blocks of sample data, hands the device one block
// per request once the first has been queued, and logs every handle given back.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/clock.h"
#include "sound/device/wave_out_device.h"
#include "sound/device/wave_stream_buffer.h"
#include "sound/mix/wave_format.h"

class TestSource : public VWaveStreamBuffer {
public:
    explicit TestSource(const WaveFormat& format) { SetFormat(&format); }

    // Blocks that RequestNextBuffer hands out in turn.
    std::vector<std::vector<std::uint8_t>> blocks;
    std::size_t nextBlock = 0;
    // The handles given back, in order, with the data pointer they carried.
    std::vector<const void*> played;
    // What a report does on top of logging, for tests of calls made from inside a report.
    void (*onPlayed)(TestSource* self, SoundBufferHandle* handle) = nullptr;

    SoundBufferHandle* RequestNextBuffer(VWaveOutDevice* device) override {
        if (nextBlock >= blocks.size()) return nullptr;
        const std::vector<std::uint8_t>& block = blocks[nextBlock++];
        return device->PrepareBuffer(this, block.data(), static_cast<std::uint32_t>(block.size()));
    }
    void OnBufferPlayed(SoundBufferHandle* handle, const void* data, std::uint32_t length) override {
        played.push_back(data);
        if (onPlayed != nullptr) onPlayed(this, handle);
    }
};

// The condition read under the device lock, since the device's thread reports to sources.
template <typename Condition>
bool UnderLock(VWaveOutDevice& device, Condition condition) {
    device.Lock();
    const bool result = condition();
    device.Unlock();
    return result;
}

// 16-bit samples as bytes.
inline std::vector<std::uint8_t> Samples16(const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

// Stereo frames whose left sample is 8 × (frame + 1) and right the negation, so every frame is
// told apart and halves exactly.
inline std::vector<std::int16_t> NumberedFrames(std::uint32_t count, std::uint32_t first = 0) {
    std::vector<std::int16_t> samples;
    for (std::uint32_t i = first; i < first + count; ++i) {
        const auto value = static_cast<std::int16_t>(8 * ((i % 4000) + 1));
        samples.push_back(value);
        samples.push_back(static_cast<std::int16_t>(-value));
    }
    return samples;
}

// Lets the virtual clock run until the condition holds or a generous bound has passed: one
// virtual millisecond per three real ones, so that the mixing threads keep up on a busy machine.
template <typename Condition>
bool RunVirtualClockUntil(Condition done, int milliseconds = 8000) {
    for (int i = 0; i < milliseconds && !done(); ++i) {
        platform::AdvanceVirtualClock(1);
        platform::Sleep(3);
    }
    return done();
}
