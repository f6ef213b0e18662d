// The animation sprite: a control showing the frame of an animation that belongs to its play
// time. The window's timer advances the time; a chosen range of the frame sequence plays once, a
// number of times or endlessly, and a stopped animation rests on the last frame of its range.
#pragma once
#include <cstdint>

#include "graphics/animation/vzr_animation.h"
#include "sprite/interface/sprite_interface.h"

// Bit 0 of the process-wide animation flags lets animation sprites change frames.
constexpr std::uint32_t kAnimationFrames = 0x01;
std::uint32_t GetGlobalAnimationFlags();
// Replaces the bits under the mask by those of the value; the previous word.
std::uint32_t SetGlobalAnimationFlags(std::uint32_t value, std::uint32_t mask);

class VAnimationSprite : public VSpriteInterface {
    TZK_DECLARE_CLASS(VAnimationSprite, VSpriteInterface)
public:
    VAnimationSprite() = default;

    std::int32_t AdvanceTime(std::int32_t milliseconds) override;
    // The timer bit stays on: the sprite lives on elapsed time.
    std::uint32_t SetAttributeFlags(std::uint32_t flags) override;
    // Forgets the animation with the frame image.
    std::int32_t DeleteImage() override;

    // Shows frame 0 of the animation (not owned) and plays all of its sequence; 0.
    std::int32_t AttachAnimation(VZRAnimation* animation);
    // A loop count of -1 plays endlessly; a start frame of -1 keeps the current position; an end
    // time of -1 is the time at which the range ends. 0, or 1 without an animation.
    std::int32_t BeginAnimation(std::int32_t loopCount, std::int32_t startFrame, std::uint32_t endTime,
                                std::int32_t loopStartFrame, std::int32_t loopEndFrame);
    // Stops on the current frame; 0.
    std::int32_t EndAnimation();

    VZRAnimation* GetAnimation() const { return m_pAnimation; }
    std::int32_t GetCurrentImageIndex() const { return m_nCurrentImage; }
    std::int32_t GetCurrentPosition() const { return m_nCurrentPosition; }
    std::int32_t GetLoopCounter() const { return m_nLoopCounter; }
    std::uint32_t GetCurrentTime() const { return m_nCurrentTime; }
    std::uint32_t GetEndTime() const { return m_nEndTime; }
    std::int32_t GetLoopStartFrame() const { return m_nLoopStart; }
    std::int32_t GetLoopEndFrame() const { return m_nLoopEnd; }

private:
    // Attaches the frame image shown at the sequence position.
    void ShowPosition(std::int32_t position);
    // The frame count of the played range.
    std::uint32_t RangeLength() const;

    VZRAnimation* m_pAnimation = nullptr;  // not owned
    std::int32_t m_nCurrentImage = 0;
    std::int32_t m_nCurrentPosition = 0;
    std::int32_t m_nLoopCounter = -1;  // -1 endless, 0 stopped
    std::int32_t m_nLoopStart = 0;
    std::int32_t m_nLoopEnd = 0;  // -1: to the end of the sequence
    std::uint32_t m_nEndTime = 0;
    std::uint32_t m_nCurrentTime = 0;
};
