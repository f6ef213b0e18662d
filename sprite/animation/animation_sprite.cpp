/*
 * Plays a frame sequence by elapsed time. AttachAnimation takes the whole sequence as the range
 * and BeginAnimation may set another; both store an end time, against which AdvanceTime measures
 * the running time. The time becomes a position in the sequence, the position an image index, and
 * the index a frame image handed to AttachImage. The loop counter and the process-wide flag word
 * decide whether frames move at all, while the base class gets the elapsed time either way.
 */
#include "sprite/animation/animation_sprite.h"

#include <atomic>

namespace {

// Bit 0 is set in 7, so frames change until a caller clears kAnimationFrames.
std::atomic<std::uint32_t> g_animationFlags{7};

}  // namespace

std::uint32_t GetGlobalAnimationFlags() {
    return g_animationFlags.load();
}

std::uint32_t SetGlobalAnimationFlags(std::uint32_t value, std::uint32_t mask) {
    std::uint32_t old = g_animationFlags.load();
    // A failed exchange reloads old, so the new word is built from the latest value and another
    // thread's change to other bits is not lost. Value 0 with mask 1 turns 7 into 6 and returns 7.
    while (!g_animationFlags.compare_exchange_weak(old, (old & ~mask) | (value & mask))) {
    }
    return old;
}

std::uint32_t VAnimationSprite::SetAttributeFlags(std::uint32_t flags) {
    return VSpriteInterface::SetAttributeFlags(flags | kAttributeTimer);
}

std::int32_t VAnimationSprite::DeleteImage() {
    m_pAnimation = nullptr;
    return VSpriteInterface::DeleteImage();
}

// Needs an attached animation, and leaves m_nCurrentTime for the caller to set.
void VAnimationSprite::ShowPosition(std::int32_t position) {
    m_nCurrentPosition = position;
    const auto step = static_cast<std::uint32_t>(position);
    m_nCurrentImage = static_cast<std::int32_t>(m_pAnimation->GetFrameImageIndex(step));
    AttachImage(m_pAnimation->GetFrameImage(m_nCurrentImage));
}

// Counts from the start of the sequence, not from m_nLoopStart: a range of 2 to 5 gives 6,
// matching an end time that is measured from 0.
std::uint32_t VAnimationSprite::RangeLength() const {
    if (m_nLoopEnd == -1) return static_cast<std::uint32_t>(m_pAnimation->GetFrameSequence().size());
    return static_cast<std::uint32_t>(m_nLoopEnd) + 1;
}

std::int32_t VAnimationSprite::AttachAnimation(VZRAnimation* animation) {
    DeleteImage();
    m_pAnimation = animation;
    if (animation == nullptr) return 0;
    ShowPosition(0);
    const auto sequence = static_cast<std::int32_t>(animation->GetFrameSequence().size());
    const auto images = static_cast<std::int32_t>(animation->GetFrameImageCount());
    m_nLoopStart = 0;
    m_nLoopEnd = sequence > 0 ? sequence - 1 : images > 0 ? images - 1 : 0;
    m_nCurrentTime = 0;
    m_nEndTime = animation->GetTotalTime();
    // The parameters are read back first because SetParameter replaces them all; only the revolve
    // centre is meant to change.
    VSpriteParam param;
    GetParameter(&param);
    param.ptRevCenter = ImagePoint{animation->GetHotSpotX(), animation->GetHotSpotY()};
    SetParameter(param);
    return 0;
}

std::int32_t VAnimationSprite::BeginAnimation(std::int32_t loopCount, std::int32_t startFrame,
                                              std::uint32_t endTime, std::int32_t loopStartFrame,
                                              std::int32_t loopEndFrame) {
    if (m_pAnimation == nullptr) return 1;
    if (startFrame != -1) ShowPosition(startFrame);
    m_nLoopCounter = loopCount;
    m_nLoopStart = loopStartFrame;
    m_nLoopEnd = loopEndFrame;
    if (endTime == 0xFFFFFFFFu) {
        // A range ends where the frame after it begins: loop end 5 asks for the time of frame 6.
        endTime = loopEndFrame == -1
                      ? m_pAnimation->GetTotalTime()
                      : m_pAnimation->GetTimeOfFrame(static_cast<std::uint32_t>(loopEndFrame) + 1);
    }
    m_nEndTime = endTime;
    m_nCurrentTime = m_pAnimation->GetTimeOfFrame(static_cast<std::uint32_t>(m_nCurrentPosition));
    return 0;
}

std::int32_t VAnimationSprite::EndAnimation() {
    m_nLoopCounter = 0;
    return 0;
}

std::int32_t VAnimationSprite::AdvanceTime(std::int32_t milliseconds) {
    if (m_pAnimation != nullptr && m_nLoopCounter != 0) {
        if ((GetGlobalAnimationFlags() & kAnimationFrames) == 0) {
            // Without frame animation a counted play ends for good; an endless one waits.
            if (m_nLoopCounter != -1) m_nLoopCounter = 0;
        } else {
            const std::uint32_t end = m_nEndTime;
            const std::uint32_t frames = RangeLength();
            std::uint32_t t = m_nCurrentTime + static_cast<std::uint32_t>(milliseconds);
            if (t >= end) {
                // The loop's start time is its share of the end time: end 600, 6 frames and loop
                // start 2 give 200. A time of 650 then wraps to 50 % 400 + 200 = 250, which is
                // position 2.
                const std::uint32_t start =
                    frames == 0 ? 0
                                : static_cast<std::uint32_t>(
                                      std::uint64_t{end} * static_cast<std::uint32_t>(m_nLoopStart) / frames);
                if (m_nLoopCounter != -1) --m_nLoopCounter;
                if (m_nLoopCounter == 0) {
                    // One millisecond before the end still maps to the last frame: 6 * 599 / 600
                    // is 5.
                    t = end == 0 ? start : end - 1;
                } else if (end == 0) {
                    t = start;
                } else if (end > start) {
                    t = (t - end) % (end - start) + start;
                } else {
                    t = (t - end) + start;
                }
            }
            m_nCurrentTime = t;
            const auto position = end == 0 ? 0 : static_cast<std::int32_t>(std::uint64_t{frames} * t / end);
            m_nCurrentPosition = position;
            const auto image = static_cast<std::int32_t>(
                m_pAnimation->GetFrameImageIndex(static_cast<std::uint32_t>(position)));
            // A sequence can show one image at several positions, so the sprite is redrawn only
            // when the image differs.
            if (image != m_nCurrentImage) {
                m_nCurrentImage = image;
                AttachImage(m_pAnimation->GetFrameImage(image));
            }
        }
    }
    return VSpriteInterface::AdvanceTime(milliseconds);
}
