// The virtual machine of a script thread and what its system thread shares with the threads that
// control it: the suspension count, the phase of the run, and the stop request. It lives on the
// heap apart from the Thread object, so that a script that deletes its own Thread object leaves
// the running thread a context to finish in (freed once that thread has ended).
//
// Suspension holds whenever the count is non-zero: a request to run becomes a pause, so a thread
// suspended before it starts, or while it starts, begins paused.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/sync.h"
#include "platform/thread.h"
#include "script/runtime/vm/qs_context.h"

class VQSThreadContext : public VQSContext {
    TZK_DECLARE_CLASS(VQSThreadContext, VQSContext)
public:
    // Where the system thread stands.
    enum Phase : std::int32_t {
        kIdle = 0,      // no system thread, or it has finished
        kStarting = 1,  // started, not yet in its run loop
        kInRun = 2,     // in the run loop (or running the exception handler)
        kEnding = 3,    // out of the loop for good: it will only clear up and end
    };

    // The count of threads a parent waits for as it stops its children; each ending child takes
    // itself off under the global lock.
    struct StopGate {
        std::int32_t count = 0;
        platform::Event done{true, false};
    };

    VQSThreadContext() = default;

    // Slot 7: the thread's own run on its system thread (its function's, or its exception
    // handler's) is in its loop from its first state on, and leaves the context stopped; a run
    // that native code starts inside an instruction is part of the run that goes on.
    TZKError Run(std::int32_t state) override;
    // Slot 10: running while suspended becomes paused.
    std::int32_t SetState(std::int32_t state) override;

    // The suspension count: Suspend gives the count before, Resume the count after; both change
    // the state only while the thread is in its run loop.
    std::int32_t Suspend();
    std::int32_t Resume();
    std::int32_t GetSuspendCount() const { return suspendCount_.load(); }
    void SetSuspendCount(std::int32_t count) { suspendCount_.store(count); }

    Phase GetPhase() const { return phase_.load(); }
    // The phase and the state read together, as they changed together: a thread's record
    // writes the state that belongs with its phase.
    Phase GetPhaseAndState(std::int32_t* state);
    void SetPhase(Phase phase);
    // Marks the run started (kStarting) and clears an earlier stop request; the thread waits
    // at its start until the starter has its handle (LetStart).
    void BeginStarting();
    void LetStart() { launched_.Set(); }
    void WaitForStart() { launched_.Wait(platform::kInfinite); }

    // Stops the run: state 0, the break event set, and a thread that waits out a suspension
    // before clearing up goes on.
    void RequestStop();
    bool IsStopRequested() const { return stopRequested_.load(); }
    // Called by the thread after its run: waits while the thread is suspended and not stopped,
    // so that nothing changes its context while it is held.
    void WaitWhileSuspended();

    // True while a system thread exists for the run (set before it starts, cleared as it ends,
    // both under the global lock).
    std::atomic<bool> running{false};
    // The Thread object is gone (deleted by the script on this very thread): the context is
    // an orphan, freed by whoever waits for the end of its system thread.
    bool orphaned = false;
    // An orphan's place in the list of orphans (under the global lock): its system thread, the
    // parent that waits for it (null when none does), and the next orphan.
    struct OrphanRecord {
        std::unique_ptr<platform::Thread> thread;
        VQSContext* parent = nullptr;
        VQSThreadContext* next = nullptr;
    };
    OrphanRecord orphan;
    // Under the global lock: the gate of a parent that waits for this thread to end.
    StopGate* stopGate = nullptr;

private:
    platform::CriticalSection lock_;
    platform::Event wake_{false, false};
    platform::Event launched_{true, false};
    std::atomic<std::int32_t> suspendCount_{0};
    std::atomic<Phase> phase_{kIdle};
    // Under the lock: the thread's run has begun and its first state is still to come.
    bool entering_ = false;
    std::atomic<bool> stopRequested_{false};
};
