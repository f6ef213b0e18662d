// The calling thread's machine stack: how much of it is left.
#pragma once
#include <cstddef>

namespace platform {

// The bytes of the calling thread's stack below the caller's frame; the largest size_t value when
// the system does not tell where the stack ends.
std::size_t MachineStackLeft();

}  // namespace platform
