// What the system tells about itself: the local time and the memory status.
#pragma once
#include <cstdint>

#include "platform/calendar.h"

namespace platform {

// The local time now.
CalendarTime GetLocalTime();

// Byte counts: the machine's physical memory, and the address space the process may use.
struct MemoryStatus {
    std::uint64_t totalPhysical;
    std::uint64_t availablePhysical;
    std::uint64_t totalVirtual;
    std::uint64_t availableVirtual;
};
MemoryStatus GetMemoryStatus();

}  // namespace platform
