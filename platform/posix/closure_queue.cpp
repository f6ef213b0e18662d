/*
 * Runs closures on the thread that owns a target by keeping them in a locked table and passing
 * only their entry number through the message queue. PostClosure and SendClosure add the entry and
 * put its number in the message; RunClosure, given that number on the same thread, takes the work
 * out and calls it. An entry leaves the table by being taken, by withdrawal when the message call
 * fails, or through DiscardClosures.
 */
#include "platform/closure_queue.h"

#include <iterator>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/message_queue.h"

namespace platform {

namespace {

struct Entry {
    std::uintptr_t target;
    ThreadId thread;
    Closure work;
};

std::mutex g_lock;
std::uintptr_t g_nextEntry = 1;
std::unordered_map<std::uintptr_t, Entry>& Entries() {
    // Never deleted, so the table stays usable while static objects are destroyed at exit.
    static auto* entries = new std::unordered_map<std::uintptr_t, Entry>;
    return *entries;
}

std::uintptr_t Add(std::uintptr_t target, ThreadId thread, Closure work) {
    std::lock_guard<std::mutex> lock(g_lock);
    const std::uintptr_t entry = g_nextEntry++;
    Entries().emplace(entry, Entry{target, thread, std::move(work)});
    return entry;
}

// The entry's work when it was made for this target on this thread, taken out of the table.
Closure Take(std::uintptr_t target, ThreadId thread, std::uintptr_t entry) {
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = Entries().find(entry);
    // A number that is unknown, already taken, or made for another target or thread yields an
    // empty closure and leaves the table unchanged.
    if (it == Entries().end() || it->second.target != target || it->second.thread != thread) return {};
    Closure work = std::move(it->second.work);
    Entries().erase(it);
    return work;
}

void Withdraw(std::uintptr_t entry) {
    std::lock_guard<std::mutex> lock(g_lock);
    Entries().erase(entry);
}

}  // namespace

bool PostClosure(std::uintptr_t target, std::uint32_t code, Closure work) {
    const ThreadId thread = GetTargetThread(target);
    if (thread == 0 || !work) return false;
    const std::uintptr_t entry = Add(target, thread, std::move(work));
    if (PostThreadMessage(thread, target, code, entry, 0)) return true;
    Withdraw(entry);
    return false;
}

bool SendClosure(std::uintptr_t target, std::uint32_t code, Closure work, std::uint32_t timeoutMs,
                 std::intptr_t* result) {
    const ThreadId thread = GetTargetThread(target);
    if (thread == 0 || !work) return false;
    // On the target's own thread the work runs at once, with no entry or message, and timeoutMs
    // plays no part.
    if (thread == CurrentThreadId()) {
        const std::intptr_t r = work();
        if (result != nullptr) *result = r;
        return true;
    }
    const std::uintptr_t entry = Add(target, thread, std::move(work));
    if (SendThreadMessage(thread, target, code, entry, 0, timeoutMs, result)) return true;
    // With the entry gone, a RunClosure that still comes for this number finds nothing and returns
    // 0. If the work was already taken, this erases nothing.
    Withdraw(entry);
    return false;
}

std::intptr_t RunClosure(std::uintptr_t target, std::uintptr_t entry) {
    // Take has released the lock by the time the work runs, so the work may itself post or send
    // closures.
    Closure work = Take(target, CurrentThreadId(), entry);
    return work ? work() : 0;
}

void DiscardClosures(std::uintptr_t target) {
    std::lock_guard<std::mutex> lock(g_lock);
    for (auto it = Entries().begin(); it != Entries().end();) {
        it = it->second.target == target ? Entries().erase(it) : std::next(it);
    }
}

}  // namespace platform
