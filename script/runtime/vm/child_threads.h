// The script threads started from a context belong to the thread layer above the machine. The
// machine has them stopped, held, resumed and restarted through these entries, which the first
// thread object installs: a context that never saw a thread has no children to ask.
#pragma once

class VQSContext;

struct VQSChildThreadHooks {
    // Stops the children and theirs and detaches them (their context goes next).
    void (*stopChildren)(VQSContext* parent);
    // The non-blocking half of suspending them, and the wait until every running one is paused.
    void (*suspendChildren)(VQSContext* parent);
    void (*waitForPausedChildren)(VQSContext* parent);
    void (*resumeChildren)(VQSContext* parent);
    // After a load: starts again the threads that were running when saved.
    void (*restartLoadedChildren)(VQSContext* parent);
};

void InstallChildThreadHooks(const VQSChildThreadHooks* hooks);

// The entries for the context's children; nothing without installed hooks.
void StopChildThreads(VQSContext* parent);
void SuspendChildThreads(VQSContext* parent);
void WaitForPausedChildThreads(VQSContext* parent);
void ResumeChildThreads(VQSContext* parent);
void RestartLoadedChildThreads(VQSContext* parent);
