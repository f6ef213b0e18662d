// The resolution of timed waits and sleeps.
#pragma once
#include <cstdint>

namespace platform {

// Asks for waits and sleeps that keep to the given number of milliseconds. Linux keeps to well
// under one already, so the request needs no action there.
void RequestTimerResolution(std::uint32_t milliseconds);

}  // namespace platform
