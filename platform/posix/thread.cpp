/*
 * Runs a procedure on a detached POSIX thread and lets its handle ask for the id, the end, the
 * exit code and the priority. Start fills a State and passes it to Entry, which publishes the id,
 * runs the procedure and records the result. Nobody joins the thread, so waiting goes through the
 * ended event.
 */
#include "platform/thread.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/posix/message_queue_internal.h"

namespace platform {

// Shared by the handle and the running thread; whoever lets go last deletes it.
struct Thread::State {
    ThreadProcedure procedure;
    void* argument;
    std::atomic<ThreadId> id{0};
    Event started{true, false};
    Event ended{true, false};
    std::atomic<bool> finished{false};
    std::uint32_t exitCode = 0;
    std::atomic<int> holders{2};

    void Release() {
        // fetch_sub returns the count before the decrease, so the second of the two holders sees
        // 1. The ordering makes the other holder's writes visible before the delete.
        if (holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
};

ThreadId CurrentThreadId() {
    return static_cast<ThreadId>(gettid());
}

void* Thread::Entry(void* parameter) {
    auto* state = static_cast<State*>(parameter);
    state->id.store(CurrentThreadId());
    state->started.Set();
    const std::uint32_t code = state->procedure(state->argument);
    DestroyMessageQueue();
    state->exitCode = code;
    // exitCode is a plain field: this release store, paired with the acquire load in GetExitCode,
    // publishes it. The event follows, so a waiter that wakes finds the code ready.
    state->finished.store(true, std::memory_order_release);
    state->ended.Set();
    state->Release();
    return nullptr;
}

namespace {

// The five priority steps, lowest to highest, as nice offsets from the process's own nice value
// (a program started under `nice` runs its normal threads at that value).
constexpr int kNiceOfPriority[] = {10, 5, 0, -5, -10};

int BaseNice() {
    static const int base = [] {
        // -1 is also a valid nice value, so only errno, cleared beforehand, tells a failure.
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, 0);
        return errno != 0 ? 0 : nice;
    }();
    return base;
}

int NiceOf(ThreadPriority priority) {
    // Priorities run from -2 to 2 and index the table from 0 to 4. With a base of 15 the lowest
    // step gives 25, held to 19.
    const int nice = BaseNice() + kNiceOfPriority[static_cast<int>(priority) + 2];
    return nice < -20 ? -20 : (nice > 19 ? 19 : nice);
}

}  // namespace

Thread* Thread::Start(ThreadProcedure procedure, void* argument, std::size_t stackSize) {
    auto* state = new State;
    state->procedure = procedure;
    state->argument = argument;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (stackSize != 0) {
        std::size_t standard = 0;
        pthread_attr_getstacksize(&attributes, &standard);
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        // Rounds up to whole pages: 5000 bytes become 8192 with 4096-byte pages. The request can
        // only raise the default size, not lower it.
        const std::size_t rounded = (stackSize + page - 1) / page * page;
        pthread_attr_setstacksize(&attributes, std::max(rounded, standard));
    }
    pthread_t thread;
    const int failed = pthread_create(&thread, &attributes, &Thread::Entry, state);
    pthread_attr_destroy(&attributes);
    if (failed != 0) {
        // No thread exists to give up the second hold, so Release would leave the State alive.
        delete state;
        return nullptr;
    }
    // The id is known once the thread runs; callers may post to it as soon as Start returns.
    state->started.Wait(kInfinite);
    return new Thread(state);
}

Thread::~Thread() {
    state_->Release();
}

ThreadId Thread::Id() const {
    return state_->id.load();
}

Event* Thread::Ended() {
    return &state_->ended;
}

bool Thread::GetExitCode(std::uint32_t* code) const {
    if (!state_->finished.load(std::memory_order_acquire)) return false;
    *code = state_->exitCode;
    return true;
}

bool Thread::SetPriority(ThreadPriority priority) {
    if (state_->finished.load()) return false;
    // On Linux a thread id here changes that thread alone.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(state_->id.load()), NiceOf(priority)) == 0;
}

ThreadPriority Thread::GetPriority() const {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(state_->id.load()));
    if (errno != 0) return ThreadPriority::kNormal;
    // Takes the highest step whose nice value the thread reaches: with a base of 0, nice -7 misses
    // -10 but passes -5, giving step 1.
    for (int i = 4; i > 0; --i) {
        if (nice <= NiceOf(static_cast<ThreadPriority>(i - 2))) return static_cast<ThreadPriority>(i - 2);
    }
    return ThreadPriority::kLowest;
}

}  // namespace platform
