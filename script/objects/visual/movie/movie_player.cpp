#include "script/objects/visual/movie/movie_player.h"

#include "platform/clock.h"

namespace {

constexpr std::int32_t kWaitStopped = 4;

}  // namespace

void VQSMoviePlayer::StopAnimation() {
    // The flag first: a wait cut short by the event must find the play stopping, or the player
    // would run on through the remaining frames without waiting until the flag came.
    JVKAnimationPlayer::StopAnimation();
    stopEvent_.Set();
}

std::int32_t VQSMoviePlayer::WaitTime(std::uint32_t milliseconds) {
    return stopEvent_.Wait(milliseconds) == 0 ? kWaitStopped : 0;
}

std::int32_t VQSMoviePlayer::PresentFrame(platform::WindowHandle, std::int32_t, std::int32_t,
                                          const ImageSize*, VZRDrawImage*, const ImageBufferInfo* image,
                                          std::uint32_t wait) {
    const std::uint32_t began = platform::GetTickCount();
    shown_.store(GetCurrentFrameIndex());
    if ((playFlags_ & kPlayIntoWindow) != 0) {
        sink_->PresentIntoWindow(image);
    } else if (!sink_->ShowFrame(image, kFrameLockMs)) {
        ++dropped_;
    }
    const std::uint32_t passed = platform::GetTickCount() - began;
    return passed < wait ? WaitTime(wait - passed) : 0;
}
