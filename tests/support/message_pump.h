// Dispatches every message queued for the calling thread: what window tests run after each
// injected event so that the window has handled it.
#pragma once
#include "platform/message_queue.h"

inline void PumpMessages() {
    platform::Message m;
    while (platform::PeekMessage(&m, {}, true)) platform::DispatchMessage(m);
}
