// Between the thread and message-queue implementations.
#pragma once

namespace platform {

// Removes the calling thread's queue; messages still in it are dropped.
void DestroyMessageQueue();

}  // namespace platform
