// Per-thread message queues: the one way the engine's threads hand work to each other (windows,
// sound, sockets, downloads, the installer). A thread's id names its queue.
//
// A look at a queue finds, in this order: messages sent by other threads (handled on the spot,
// never returned), posted messages, the quit request, paint requests and due timers. Paint
// requests and timers are not stored as messages: each is one flag that makes one message when
// nothing posted waits before it, so repeated requests and missed periods coalesce.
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

constexpr std::uint32_t kMessagePaint = 0x000F;  // a paint request of the target
constexpr std::uint32_t kMessageQuit = 0x0012;   // ends a message loop; wParam is the exit code
constexpr std::uint32_t kMessageTimer = 0x0113;  // a due timer; wParam is its id
constexpr std::uint32_t kMessageUser = 0x0400;   // the first code of the engine's own messages
// Codes handed out by RegisterMessage.
constexpr std::uint32_t kFirstRegisteredMessage = 0xC000;
constexpr std::uint32_t kLastRegisteredMessage = 0xFFFF;
// Timers shorter than this run at this period.
constexpr std::uint32_t kMinimumTimerPeriod = 10;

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
// Has the message handled by the target's procedure on the thread that owns the queue and waits
// for its result. On that thread itself the procedure is called directly. While it waits the
// sending thread handles messages sent to it, so two threads sending to each other never lock.
// False when the thread has no queue, or when the time-out (ms, kInfinite for none) ran out: the
// message is then still handled later and its result dropped.
bool SendThreadMessage(ThreadId thread, std::uintptr_t target, std::uint32_t code, std::uintptr_t wParam,
                       std::intptr_t lParam, std::uint32_t timeoutMs, std::intptr_t* result);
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

// Asks the thread for one paint message for the target; requests made before it is taken make no
// further message. False when the thread has no queue.
bool RequestPaint(ThreadId thread, std::uintptr_t target);
// Withdraws the target's paint request, when one waits.
void CancelPaint(ThreadId thread, std::uintptr_t target);

// Timers of the calling thread, on the millisecond clock (the virtual one in tests). A timer gives
// a timer message for the target with its id when its period has passed since it was set or last
// taken; periods that pass while it waits make no further message. Setting an existing id again
// restarts it with the new period.
void SetTimer(std::uintptr_t target, std::uintptr_t id, std::uint32_t periodMs);
// False when the calling thread has no such timer.
bool KillTimer(std::uintptr_t target, std::uintptr_t id);

// A message code for a name that every caller of the process shares (names compare without
// regard to ASCII case); 0 for an empty name or when the codes are used up.
std::uint32_t RegisterMessage(const char* name);

// Windows and other receivers register a procedure and are named by the handle they get. The
// registering thread owns the target: messages for it go to that thread's queue.
using MessageProcedure = std::intptr_t (*)(const Message& message, void* user);
std::uintptr_t RegisterMessageTarget(MessageProcedure procedure, void* user);
void UnregisterMessageTarget(std::uintptr_t target);
// Gives the target another procedure; the old one and its user value are handed back. False when
// the target is not registered.
bool ReplaceMessageProcedure(std::uintptr_t target, MessageProcedure procedure, void* user,
                             MessageProcedure* oldProcedure, void** oldUser);
// The thread that registered the target; 0 when it is not registered.
ThreadId GetTargetThread(std::uintptr_t target);
// Calls the procedure of the message's target: its result, or 0 for a thread message or a target
// that is gone.
std::intptr_t DispatchMessage(const Message& message);

}  // namespace platform
