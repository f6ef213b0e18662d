// The base of every thread the engine starts (windows, the sound mixer, transfers, loaders,
// script threads). It owns the system thread, gives the thread its message queue and task before
// the body runs, runs a message loop by default, and measures time for progress estimates.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/object/object.h"
#include "platform/message_queue.h"
#include "platform/thread.h"

class VZRMThread : public TZKObject {
    TZK_DECLARE_CLASS(VZRMThread, TZKObject)

public:
    VZRMThread() = default;
    // Closes the handles; it does not wait for the thread.
    ~VZRMThread() override;

    // Starts the thread and returns once its message queue exists (or it has already ended): 0,
    // or 1 when a thread exists already or cannot be made. The stack size is a minimum; this
    // platform has no creation flags, so they are ignored.
    virtual std::int32_t Begin(std::uint32_t stackSize, std::uint32_t creationFlags);
    // The thread's body; its result is the thread's exit code. By default: hands every message to
    // Dispatch until the quit message arrives, then 0.
    virtual std::uint32_t Run();
    virtual void Dispatch(const platform::Message& message);

    // Lets go of the thread handle and the start event (once the thread has ended).
    void CloseThread();
    // Hands the thread handle over to the caller, for a thread that outlives this object and is
    // waited for through it, and lets go of the start event; null while no thread exists.
    std::unique_ptr<platform::Thread> TakeThread();
    // Waits for the thread to end while dispatching the caller's messages of the given target and
    // code range: 0 when it has ended, 4 when the limit (ms, 0xFFFFFFFF for none) has passed, 2
    // when a quit message is taken.
    std::int32_t WaitThread(std::uint32_t timeLimit, std::uintptr_t target, std::uint32_t firstCode,
                            std::uint32_t lastCode);

    // Milliseconds since the body started.
    std::uint32_t GetElapsedTime() const;
    // Starts a time-based estimate now: GetProgress runs from 0 to scale over the duration.
    void StartProgress(std::int32_t duration, std::int32_t scale);
    std::int32_t GetProgress() const;

    platform::ThreadId GetThreadId() const { return threadId_; }
    // Null while no thread exists; its Ended event is set once the thread has ended.
    platform::Thread* GetThread() const { return thread_.get(); }

private:
    static std::uint32_t ThreadProc(void* object);

    std::unique_ptr<platform::Thread> thread_;
    std::unique_ptr<platform::Event> startEvent_;
    platform::ThreadId threadId_ = 0;
    std::atomic<std::uint32_t> startTime_{0};
    std::atomic<std::int32_t> progressOffset_{0};
    std::atomic<std::int32_t> progressScale_{0};
    std::atomic<std::int32_t> progressDuration_{0};
};
