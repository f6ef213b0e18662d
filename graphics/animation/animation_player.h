// Plays an animation file in a window: shows each frame through the presentation device, streams
// the animation's sound to a sound device, and times the frames from the sound's play position
// (from the clock without sound), skipping frames when it falls behind.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "codec/animation/animation_reader.h"
#include "graphics/display/draw_image.h"
#include "platform/window.h"
#include "sound/device/wave_out_device.h"
#include "sound/device/wave_stream_buffer.h"

class JVKAnimationPlayer : public JVKAnimation {
    TZK_DECLARE_CLASS(JVKAnimationPlayer, JVKAnimation)
public:
    JVKAnimationPlayer();
    ~JVKAnimationPlayer() override;

    // Frames are kept bottom-up in memory, as loaded images are, and read top row first.
    OwnedImage CreateImageBuffer(std::uint32_t formatType, std::int32_t width, std::int32_t height,
                                 std::uint32_t bitsPerPixel) override;
    // The sound is taken only with a device, as PCM of the animation's format.
    bool OpenSoundOutput(std::uint32_t channels, std::uint32_t samplesPerSecond,
                         std::uint32_t bitsPerSample) override;
    void CloseSoundOutput() override;
    // Queues the block at the device; the play starts once two are queued.
    void OutputSoundData(SoundData buffer, std::uint32_t bytes) override;
    void FlushSoundOutput() override;

    // Opens with the flags (see JVKAnimation::Open); the frames reach PresentFrame and the window
    // the right way up. The sound goes to the device (not owned; null: no sound).
    TZKError OpenAnimation(TZKFileObject* file, VWaveOutDevice* device, std::int32_t prefetch,
                           std::uint32_t openFlags);
    // Plays from the current frame to the last: 0 when the animation ended, 4 when stopped, 1
    // without a current image, or the message pump's non-zero result. Flag 1 pumps the calling
    // thread's messages after each frame. Without a device the player's own presents.
    std::int32_t PlayAnimation(platform::WindowHandle window, std::int32_t x, std::int32_t y,
                               const ImageSize* size, std::uint32_t flags, VZRDrawImage* device);
    // Seen at the next frame; from any thread.
    void StopAnimation() { stop_.store(true); }

    // Starts the sound at the current frame.
    virtual void BeginPlayStream();
    // Stops the sound and drops what is queued.
    virtual void EndPlayStream();
    // Shows the image, then sleeps for what is left of the wait (ms): 0 or the wait's result.
    virtual std::int32_t PresentFrame(platform::WindowHandle window, std::int32_t x, std::int32_t y,
                                      const ImageSize* size, VZRDrawImage* device,
                                      const ImageBufferInfo* image, std::uint32_t wait);
    // Dispatches up to 32 waiting messages of the calling thread: 0.
    virtual std::int32_t PumpMessages();
    virtual std::int32_t WaitTime(std::uint32_t milliseconds);
    // Milliseconds since the play began: from the sound's play position once it moves, else from
    // the clock.
    std::uint32_t GetPlayTime();
    // The source the sound device pulls the animation's sound from, and that device (null: none).
    VWaveStreamBuffer* GetSoundStream() { return &source_; }
    VWaveOutDevice* GetSoundDevice() const { return sound_; }

private:
    // The sound source that the device pulls the queued blocks from.
    class SoundSource : public VWaveStreamBuffer {
    public:
        explicit SoundSource(JVKAnimationPlayer* player) : player_(player) {}
        SoundBufferHandle* RequestNextBuffer(VWaveOutDevice* device) override;
        void OnBufferPlayed(SoundBufferHandle* handle, const void* data, std::uint32_t length) override;

    private:
        JVKAnimationPlayer* player_;
    };
    // A block prepared at the device, with the data that its handle borrows.
    struct SoundBlock {
        SoundBufferHandle* handle;
        SoundData data;
        std::uint32_t samples;
    };

    // The next queued block handed to the device, its samples counted; null when none is queued.
    // Under the device's lock.
    SoundBufferHandle* TakeNextBlock();
    void FlushSoundQueue();

    std::atomic<bool> stop_{false};
    std::uint32_t playStart_ = 0;
    std::unique_ptr<platform::Surface> surface_;
    std::unique_ptr<VZRDrawImage> ownDevice_;

    // Not owned; null without sound.
    VWaveOutDevice* sound_ = nullptr;
    // The sound's blocks, oldest first, and those the device holds; guarded by the device's lock.
    std::deque<SoundBlock> queued_;
    std::vector<SoundBlock> handed_;
    std::uint64_t startMark_ = 0;
    std::uint64_t handedSamples_ = 0;
    bool soundPlaying_ = false;
    std::uint32_t frameBytes_ = 0;
    // Last, so that the device forgets it before the data that it borrows is freed.
    SoundSource source_{this};
};
