// Plays an animation file in a window: shows each frame through the presentation device and
// times the frames from the clock, skipping frames when it falls behind.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "codec/animation/animation_reader.h"
#include "graphics/display/draw_image.h"
#include "platform/window.h"

class JVKAnimationPlayer : public JVKAnimation {
    TZK_DECLARE_CLASS(JVKAnimationPlayer, JVKAnimation)
public:
    JVKAnimationPlayer() = default;
    ~JVKAnimationPlayer() override;

    // Frames are kept bottom-up, as loaded images are.
    OwnedImage CreateImageBuffer(std::uint32_t formatType, std::int32_t width, std::int32_t height,
                                 std::uint32_t bitsPerPixel) override;

    // Opens with the flags plus bottom-up images (see JVKAnimation::Open).
    TZKError OpenAnimation(TZKFileObject* file, std::int32_t prefetch, std::uint32_t openFlags);
    // Plays from the current frame to the last: 0 when the animation ended, 4 when stopped, 1
    // without a current image, or the message pump's non-zero result. Flag 1 pumps the calling
    // thread's messages after each frame. Without a device the player's own presents.
    std::int32_t PlayAnimation(platform::WindowHandle window, std::int32_t x, std::int32_t y,
                               const ImageSize* size, std::uint32_t flags, VZRDrawImage* device);
    // Seen at the next frame; from any thread.
    void StopAnimation() { stop_.store(true); }

    // Shows the image, then sleeps for what is left of the wait (ms): 0 or the wait's result.
    virtual std::int32_t PresentFrame(platform::WindowHandle window, std::int32_t x, std::int32_t y,
                                      const ImageSize* size, VZRDrawImage* device,
                                      const ImageBufferInfo* image, std::uint32_t wait);
    // Dispatches up to 32 waiting messages of the calling thread: 0.
    virtual std::int32_t PumpMessages();
    virtual std::int32_t WaitTime(std::uint32_t milliseconds);
    // Milliseconds since the play began.
    std::uint32_t GetPlayTime() const;

private:
    std::atomic<bool> stop_{false};
    std::uint32_t playStart_ = 0;
    std::unique_ptr<platform::Surface> surface_;
    std::unique_ptr<VZRDrawImage> ownDevice_;
};
