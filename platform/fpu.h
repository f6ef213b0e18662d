// The floating-point control state of the calling thread.
#pragma once
#include <cstdint>

namespace platform {

// Resets the x87 unit (round to nearest, every exception masked, 64-bit precision); with sse,
// also sets the SSE unit's rounding to nearest and leaves its other control bits.
void ResetFloatingPointState(bool sse);

std::uint16_t GetX87ControlWord();
std::uint32_t GetSseControlStatus();  // the MXCSR register

}  // namespace platform
