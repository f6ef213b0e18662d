// Work handed to the thread that owns a message target. The message that carries it names an
// entry of an internal table by number, never code: the receiver runs only an entry that was made
// for its own target, so a message forged with any parameters calls nothing.
#pragma once
#include <cstdint>
#include <functional>

namespace platform {

using Closure = std::function<std::intptr_t()>;

// Posts the message with code for the target, its wParam naming the work; false when the target
// is gone or its thread has no queue (the work is then dropped).
bool PostClosure(std::uintptr_t target, std::uint32_t code, Closure work);
// Sends it and waits for the work's result; on the target's own thread the work runs at once.
// False when the target is gone or the time-out ran out (the work is then withdrawn, unless it
// has already started).
bool SendClosure(std::uintptr_t target, std::uint32_t code, Closure work, std::uint32_t timeoutMs,
                 std::intptr_t* result);
// For a message carrying work, on the target's thread: runs the entry that wParam names when it
// was made for this message's target and thread, and gives its result; 0 for anything else.
std::intptr_t RunClosure(std::uintptr_t target, std::uintptr_t entry);
// Drops the work still waiting for a target that goes away.
void DiscardClosures(std::uintptr_t target);

}  // namespace platform
