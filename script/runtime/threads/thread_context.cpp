#include "script/runtime/threads/thread_context.h"

#include "script/runtime/values/qurello_script.h"

// Every change of the state of a thread's context passes through SetState under the lock, so
// that Suspend and Resume can change it only from the state they expect: a suspension never
// revives a run that has just stopped, and a resumption never restarts a stopped one. A run that
// begins after a stop request (the thread was stopped while it started) does not begin.
std::int32_t VQSThreadContext::SetState(std::int32_t state) {
    platform::CriticalSectionGuard guard(lock_);
    if (state == kRunning && stopRequested_.load()) state = kStopped;
    if (state == kRunning && suspendCount_.load() > 0) state = kPaused;
    // The run's first state, set by the thread itself once the pause event is reset: phase and
    // state change together, so a thread held for a save never shows itself in its loop with
    // the state of before.
    if (entering_ && VQurelloScript::GetCurrentContext() == this) {
        entering_ = false;
        phase_.store(kInRun);
    }
    return VQSContext::SetState(state);
}

// The run restores, as it ends, the state it found: stopped, so that between the end of the loop
// and the end of the phase the thread shows a run that is over, not one that would go on.
TZKError VQSThreadContext::Run(std::int32_t state) {
    if (phase_.load() == kInRun || VQurelloScript::GetCurrentContext() != this) return VQSContext::Run(state);
    {
        platform::CriticalSectionGuard guard(lock_);
        VQSContext::SetState(kStopped);
        entering_ = true;
    }
    const TZKError message = VQSContext::Run(state);
    SetPhase(kEnding);
    return message;
}

std::int32_t VQSThreadContext::Suspend() {
    platform::CriticalSectionGuard guard(lock_);
    const std::int32_t before = suspendCount_.fetch_add(1);
    if (before == 0 && phase_.load() == kInRun && GetState() == kRunning) VQSContext::SetState(kPaused);
    return before;
}

std::int32_t VQSThreadContext::Resume() {
    platform::CriticalSectionGuard guard(lock_);
    if (suspendCount_.load() <= 0) return 0;
    const std::int32_t after = suspendCount_.fetch_sub(1) - 1;
    if (after == 0) {
        ResetBreak();
        if (phase_.load() == kInRun && GetState() == kPaused && !stopRequested_.load())
            VQSContext::SetState(kRunning);
        wake_.Set();
    }
    return after;
}

VQSThreadContext::Phase VQSThreadContext::GetPhaseAndState(std::int32_t* state) {
    platform::CriticalSectionGuard guard(lock_);
    *state = GetState();
    return phase_.load();
}

void VQSThreadContext::SetPhase(Phase phase) {
    platform::CriticalSectionGuard guard(lock_);
    phase_.store(phase);
}

void VQSThreadContext::BeginStarting() {
    platform::CriticalSectionGuard guard(lock_);
    stopRequested_.store(false);
    phase_.store(kStarting);
    launched_.Reset();
}

void VQSThreadContext::RequestStop() {
    {
        platform::CriticalSectionGuard guard(lock_);
        stopRequested_.store(true);
        VQSContext::SetState(kStopped);
    }
    SetBreak();
    wake_.Set();
}

void VQSThreadContext::WaitWhileSuspended() {
    constexpr std::uint32_t kSlice = 100;
    while (suspendCount_.load() > 0 && !stopRequested_.load()) wake_.Wait(kSlice);
}
