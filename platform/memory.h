// Memory reserved from the operating system for heap chunks: committed, read/write, never executable.
#pragma once
#include <cstddef>

namespace platform {

// Zero-filled read/write pages, or null when the system has no memory to give.
void* ReserveMemory(std::size_t bytes);
void ReleaseMemory(void* address, std::size_t bytes);

// Tests make the system "run out of memory": while a hook is set and answers true for a request,
// ReserveMemory fails. Null removes the hook.
using ReserveFailureHook = bool (*)(std::size_t bytes);
void SetReserveFailureHook(ReserveFailureHook hook);

}  // namespace platform
