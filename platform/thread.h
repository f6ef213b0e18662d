// System threads: started with a stack size, waitable once they have ended, named by a 32-bit id.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/sync.h"

namespace platform {

using ThreadId = std::uint32_t;

// The calling thread's id; no two running threads share one.
ThreadId CurrentThreadId();

using ThreadProcedure = std::uint32_t (*)(void* argument);

enum class ThreadPriority { kLowest = -2, kBelowNormal = -1, kNormal = 0, kAboveNormal = 1, kHighest = 2 };

// The handle of a system thread. It stays valid after the thread has ended, until it is deleted;
// deleting it does not wait: the thread runs on by itself.
class Thread {
public:
    // Runs procedure(argument) on a new thread. The stack size is a minimum (0: the system's
    // default). Null when the system cannot make a thread.
    static Thread* Start(ThreadProcedure procedure, void* argument, std::size_t stackSize);
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    ThreadId Id() const;
    // Set once the procedure has returned and the thread's message queue is gone.
    Event* Ended();
    // The procedure's result; false while the thread runs.
    bool GetExitCode(std::uint32_t* code) const;
    // Raising a thread above normal needs a privilege that a user may lack: false then, and the
    // priority stays as it was.
    bool SetPriority(ThreadPriority priority);
    ThreadPriority GetPriority() const;

private:
    struct State;
    static void* Entry(void* state);
    explicit Thread(State* state) : state_(state) {}
    State* state_;
};

}  // namespace platform
