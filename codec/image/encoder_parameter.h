// The settings of the image encoder: the lossy quantisation precisions, dead zones and
// coefficient limits, the animation writer's frame decisions and the lossy rate control.
#pragma once
#include <cstdint>

struct JVKOPEncoderParameter {
    // Bit 0: lossy frames ask for a smoothed copy into a separate target; else bit 1: macroblocks
    // without prediction are smoothed in place.
    std::uint32_t smoothingFlags = 0;
    float luminanceLow = 0.5f;
    float chrominanceLow = 0.3f;
    float luminanceMiddle = 0.25f;
    float chrominanceMiddle = 0.2f;
    float luminanceHigh = 0.25f;
    float chrominanceHigh = 0.2f;
    std::int32_t luminanceDeadZone = 0;
    std::int32_t chrominanceDeadZone = 0;
    std::int32_t luminanceLimit = 64;
    std::int32_t chrominanceLimit = 64;
    std::int32_t keyFrameThreshold = 288;
    float differenceFactor = 1.0f;
    float heldFrameFactor = 0.9f;
    // Bytes; a lossy frame outside the range is quantised again (only when minimum < maximum).
    std::int32_t maximumFrameSize = 0;
    std::int32_t minimumFrameSize = 0;
};
