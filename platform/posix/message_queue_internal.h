// Between the thread, clock and message-queue implementations.
#pragma once

namespace platform {

// Removes the calling thread's queue; messages still in it are dropped and the threads waiting
// for a reply from it are released with 0.
void DestroyMessageQueue();
// Wakes every thread that waits for a timer, after the virtual clock moved.
void WakeTimerWaiters();

}  // namespace platform
