// Per-thread message queues: the one way the engine's threads hand work to each other (windows,
// sound, sockets, downloads, the installer). A thread's id names its queue.
#pragma once
#include <cstdint>

#include "platform/sync.h"
#include "platform/thread.h"

namespace platform {

// A posted message. The target is the window or other receiver whose procedure handles it; 0 for
// a message to the thread itself.
struct Message {
    std::uintptr_t target;
    std::uint32_t code;
    std::uintptr_t wParam;
    std::intptr_t lParam;
    std::uint32_t time;  // tick count when it was posted
};

constexpr std::uint32_t kMessageQuit = 0x0012;  // ends a message loop; wParam is the exit code
constexpr std::uint32_t kMessageUser = 0x0400;  // the first code of the engine's own messages

// Which messages a look at the queue takes: those for one target (0: any) whose code lies in
// [first, last] (both 0: any code). A quit message passes every filter.
struct MessageFilter {
    std::uintptr_t target = 0;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
};

// Gives the calling thread its queue when it has none. The queue lives until the thread ends.
void CreateMessageQueue();
// Appends a message to the thread's queue; false when that thread has no queue.
bool PostThreadMessage(ThreadId thread, std::uintptr_t target, std::uint32_t code, std::uintptr_t wParam,
                       std::intptr_t lParam);
// Asks the calling thread's loop to end: a quit message with the exit code is taken once no other
// matching message waits before it.
void PostQuitMessage(int exitCode);
// Waits for the next matching message of the calling thread and removes it; false when it is the
// quit message.
bool GetMessage(Message* message, const MessageFilter& filter = {});
// The next matching message without waiting: false when there is none; removed when asked.
bool PeekMessage(Message* message, const MessageFilter& filter, bool remove);
// Waits until one of the events is set or a matching message waits in the calling thread's queue:
// the lowest set event's index, count for a message, or kWaitTimeout. At most 63 events.
int WaitForEventsOrMessage(Event* const* events, int count, std::uint32_t timeoutMs,
                           const MessageFilter& filter = {});

// Windows and other receivers register a procedure and are named by the handle they get.
using MessageProcedure = std::intptr_t (*)(const Message& message, void* user);
std::uintptr_t RegisterMessageTarget(MessageProcedure procedure, void* user);
void UnregisterMessageTarget(std::uintptr_t target);
// Calls the procedure of the message's target: its result, or 0 for a thread message or a target
// that is gone.
std::intptr_t DispatchMessage(const Message& message);

}  // namespace platform
