/*
 * Accepts a request for a timer resolution and does nothing.
 */
#include "platform/timer_resolution.h"

namespace platform {

void RequestTimerResolution(std::uint32_t) {}

}  // namespace platform
