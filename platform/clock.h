// The millisecond clock: an unsigned 32-bit counter that wraps like the system tick counter.
#pragma once
#include <cstdint>

namespace platform {

std::uint32_t GetTickCount();
void Sleep(std::uint32_t milliseconds);

// Tests replace the clock with a virtual one that moves only when they advance it.
void UseVirtualClock(std::uint32_t now);
void AdvanceVirtualClock(std::uint32_t milliseconds);
void UseRealClock();
bool IsVirtualClock();

}  // namespace platform
