/*
 * Starts and ends the engine around a process-wide count: the first start sets up processor flags,
 * math routines, heaps, the caller's task and the timer, and the balancing close takes the task
 * slot and heaps down. The image heap is guarded by its own lock because it can be requested at
 * any time.
 */
#include "foundation/system/library.h"

#include <atomic>
#include <mutex>

#include "foundation/system/processor.h"
#include "foundation/system/task_record.h"
#include "foundation/system/vector_math.h"
#include "platform/timer_resolution.h"

namespace {

std::atomic<std::int32_t> g_libraryCount{0};
std::atomic<void (*)()> g_cosineInitializer{nullptr};
std::mutex g_imageHeapLock;
TZKHeap g_imageHeap = nullptr;

void InitializeCodeLibrary() {
    // Detection comes first, because InitializeFPUState reads the SSE flag it sets.
    DetectProcessorType(0);
    InitializeFPUState();
    if (auto initializer = g_cosineInitializer.load()) initializer();
}

}  // namespace

std::uint32_t zrmGetLibraryVersion() {
    return kLibraryVersion;
}

void zrmInitializeLibrary() {
    // The slot must exist before zrmInitializeTask below, which does nothing without one.
    if (!IsTaskSlotAllocated()) AllocateTaskSlot();
    if (g_libraryCount.fetch_add(1) + 1 != 1) return;
    InitializeCodeLibrary();
    SelectVectorMathRoutines();
    tzkGetGlobalHeap();
    zrmGetImageGlobalHeap();
    zrmInitializeTask();
    platform::RequestTimerResolution(1);
}

void zrmCloseLibrary() {
    // A close without a start leaves the count at 0, so that a later start still works.
    std::int32_t count = g_libraryCount.load();
    // A failed exchange reloads count, so the test for 0 runs again on the fresh value.
    do {
        if (count <= 0) return;
    } while (!g_libraryCount.compare_exchange_weak(count, count - 1));
    // count still holds the value before the decrement, so 1 marks the last close.
    if (count != 1) return;
    // Must precede FreeTaskSlot, after which the record would read as null.
    if (ReleaseTaskRecord()) CloseCodeThread();
    FreeTaskSlot();
    std::lock_guard<std::mutex> lock(g_imageHeapLock);
    tzkFreeGlobalHeap();
    tzkHeapDump(g_imageHeap, 100);
    tzkHeapDestroy(g_imageHeap);
    // Lets zrmGetImageGlobalHeap make a new heap after a restart.
    g_imageHeap = nullptr;
}

TZKHeap zrmGetImageGlobalHeap() {
    std::lock_guard<std::mutex> lock(g_imageHeapLock);
    if (g_imageHeap == nullptr) g_imageHeap = tzkHeapCreate(0, 0, kHeapZeroFill, nullptr);
    return g_imageHeap;
}

void InitializeCodeThread() {
    InitializeFPUState();
}

void CloseCodeThread() {}

void SetCosineTableInitializer(void (*initializer)()) {
    g_cosineInitializer.store(initializer);
}
