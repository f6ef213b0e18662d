// Where readers of many-frame files (animated GIF, AVI) put their frames, each with its display
// time, so that they need not know the object that keeps them.
#pragma once
#include <cstdint>

#include "foundation/image/image_buffer.h"

// How long a frame of a file that gives no usable time of its own is shown, in milliseconds.
constexpr std::uint32_t kDefaultFrameTime = 66;

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // Takes over the frame's reference; false when no further frame is wanted.
    virtual bool AddFrame(ImageBuffer* frame, std::uint32_t displayTime) = 0;
};
