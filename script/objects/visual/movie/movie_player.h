// The player of a movie sprite: the animation player whose frames go to the sprite instead of a
// window of its own, whose waits end early when a stop is asked for, and which pumps no messages
// (it runs on a thread of its own).
#pragma once
#include <atomic>
#include <cstdint>

#include "graphics/animation/animation_player.h"
#include "platform/sync.h"

// Where the frames go: the sprite that shows them.
class VQSMovieFrameSink {
public:
    // Makes the frame the sprite's image under the window's sprite lock, waiting for the lock at
    // most `lockMilliseconds` (-1: without a limit): false when the lock was not had in time.
    virtual bool ShowFrame(const ImageBufferInfo* image, std::int32_t lockMilliseconds) = 0;
    // Presents the frame straight into the window the sprite lives in (at the sprite's place).
    virtual void PresentIntoWindow(const ImageBufferInfo* image) = 0;

protected:
    ~VQSMovieFrameSink() = default;
};

class VQSMoviePlayer : public JVKAnimationPlayer {
    TZK_DECLARE_CLASS(VQSMoviePlayer, JVKAnimationPlayer)
public:
    // The player thread waits at most this long for the sprite lock before dropping a frame.
    static constexpr std::int32_t kFrameLockMs = 100;
    // The play flag that sends frames straight into the window.
    static constexpr std::uint32_t kPlayIntoWindow = 0x01;

    explicit VQSMoviePlayer(VQSMovieFrameSink* sink) : sink_(sink) {}

    // Signals the stop event (ending a frame's wait at once), then the player's own stop.
    void StopAnimation();
    // Made unsignalled before a play; the waits of the play end when it is set.
    void ResetStopEvent() { stopEvent_.Reset(); }
    bool IsStopSignalled() const { return stopEvent_.IsSet(); }
    VQSMovieFrameSink* GetSink() const { return sink_; }
    // Set while no thread plays.
    void SetPlayFlags(std::uint32_t flags) { playFlags_ = flags; }
    std::uint32_t GetPlayFlags() const { return playFlags_; }
    // Frames that were due but not shown because the sprite lock was not had in time.
    std::uint32_t GetDroppedFrameCount() const { return dropped_.load(); }
    // The frame last handed to the sprite, for readers on other threads while the movie plays.
    std::uint32_t GetShownFrame() const { return shown_.load(); }
    void SetShownFrame(std::uint32_t frame) { shown_.store(frame); }

    std::int32_t PresentFrame(platform::WindowHandle window, std::int32_t x, std::int32_t y,
                              const ImageSize* size, VZRDrawImage* device, const ImageBufferInfo* image,
                              std::uint32_t wait) override;
    std::int32_t PumpMessages() override { return 0; }
    // Waits on the stop event: 4 when it was signalled, else 0.
    std::int32_t WaitTime(std::uint32_t milliseconds) override;

private:
    VQSMovieFrameSink* sink_;
    platform::Event stopEvent_{true, false};
    std::uint32_t playFlags_ = 0;
    std::atomic<std::uint32_t> dropped_{0};
    std::atomic<std::uint32_t> shown_{0};
};
