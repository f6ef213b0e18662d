/*
 * Passes requests about a context's child threads to whichever hook table is installed, and does
 * nothing while there is none. Each entry loads the pointer once, so the table it tests is the one
 * it calls.
 */
#include "script/runtime/vm/child_threads.h"

#include <atomic>

namespace {

std::atomic<const VQSChildThreadHooks*> installedHooks{nullptr};

}  // namespace

void InstallChildThreadHooks(const VQSChildThreadHooks* hooks) {
    // Release pairs with the acquire loads below: a thread that sees the table also sees its
    // entries filled in. The table is not copied and must outlive its use.
    installedHooks.store(hooks, std::memory_order_release);
}

void StopChildThreads(VQSContext* parent) {
    if (const VQSChildThreadHooks* hooks = installedHooks.load(std::memory_order_acquire))
        hooks->stopChildren(parent);
}

void SuspendChildThreads(VQSContext* parent) {
    if (const VQSChildThreadHooks* hooks = installedHooks.load(std::memory_order_acquire))
        hooks->suspendChildren(parent);
}

void WaitForPausedChildThreads(VQSContext* parent) {
    if (const VQSChildThreadHooks* hooks = installedHooks.load(std::memory_order_acquire))
        hooks->waitForPausedChildren(parent);
}

void ResumeChildThreads(VQSContext* parent) {
    if (const VQSChildThreadHooks* hooks = installedHooks.load(std::memory_order_acquire))
        hooks->resumeChildren(parent);
}

void RestartLoadedChildThreads(VQSContext* parent) {
    if (const VQSChildThreadHooks* hooks = installedHooks.load(std::memory_order_acquire))
        hooks->restartLoadedChildren(parent);
}
