// PCM output: one stream of frames in a fixed format, fed with buffers that the output plays in
// order. Each buffer is marked done when it has been played (or taken back by a reset) and, when
// the output was opened with completion callbacks, reported through the callback on the output's
// own thread; the callback must not wait for anything. The output reads a buffer's bytes only
// between Write and the moment it is marked done, and never after Close has returned.
//
// The output's gain is applied in software to the frames it plays; the system mixer's volume is
// never changed.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

struct PcmFormat {
    std::uint32_t samplesPerSec = 0;
    std::uint16_t channels = 0;       // 1 or 2
    std::uint16_t bitsPerSample = 0;  // 8 (unsigned) or 16 (signed)
};

struct PcmBuffer {
    const std::uint8_t* data = nullptr;
    std::uint32_t length = 0;
    // Set by the output once it will not read the bytes any more.
    std::atomic<bool> done{false};
};

using PcmCompletion = void (*)(PcmBuffer* buffer, void* user);

class PcmOutput {
public:
    virtual ~PcmOutput() = default;
    // Queues the buffer behind those already queued; its done mark is cleared. False when closed.
    virtual bool Write(PcmBuffer* buffer) = 0;
    // Stops and resumes playing; the position stands still while paused. False when closed.
    virtual bool Pause() = 0;
    virtual bool Restart() = 0;
    // Takes every queued buffer back (marked done and reported as played) and sets the position to
    // 0; when it returns no queued buffer is read any more.
    virtual void Reset() = 0;
    // Frames played since opening or the last reset.
    virtual std::uint64_t GetPosition() = 0;
    // The gain: left in the low word, right in the high word, 0xFFFF full.
    virtual void SetGain(std::uint32_t gain) = 0;
    virtual std::uint32_t GetGain() = 0;
    // Takes every buffer back as Reset does and ends the output's thread; afterwards no buffer is
    // read and no callback runs. The destructor closes too.
    virtual void Close() = 0;
};

// Opens the sound output: the null output while it is chosen below, else the sound card (SDL's
// audio device). Null when the format is not one of the above or no device can be opened.
std::unique_ptr<PcmOutput> OpenPcmOutput(const PcmFormat& format, PcmCompletion completion, void* user);

// Makes OpenPcmOutput open null outputs: they play nothing and consume frames as the millisecond
// clock advances (the virtual clock in tests), appending the bytes they consume, with the gain
// applied, to the capture when one is given. Without callbacks, buffers are only marked done, as
// a driver that refuses callbacks leaves them to be polled.
void UseNullAudioOutput(bool callbacks, std::vector<std::uint8_t>* capture = nullptr);
// OpenPcmOutput opens the sound card again.
void UseAudioDevice();

}  // namespace platform
