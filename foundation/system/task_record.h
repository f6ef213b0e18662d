// The per-thread task record: a reference count and the thread's 3D render context. Every thread
// that runs engine code starts a task (zrmInitializeTask) and ends it (zrmCloseTask).
#pragma once
#include <atomic>
#include <cstdint>

#include "foundation/heap/heap.h"

class VRenderContext;

struct TaskRecord {
    std::atomic<std::int32_t> referenceCount;
    VRenderContext* renderContext;  // null until first asked for
};

// Starts the calling thread's task: creates its record when missing and takes a reference; the
// first reference resets the floating-point state and installs the crash handler. Nothing happens
// before the library has been initialised.
TZK_EXPORT void zrmInitializeTask();
// Gives up one reference; the last releases the render context and the record.
TZK_EXPORT void zrmCloseTask();

// The calling thread's render context, made on first use; the record is created without a
// reference when missing, and the library started when it never was. Null while no 3D subsystem
// has registered its render contexts.
VRenderContext* GetTaskRenderContext();
// The calling thread's record, or null.
TaskRecord* GetTaskRecord();

// How the 3D subsystem makes and releases render contexts.
struct RenderContextService {
    VRenderContext* (*create)();
    void (*release)(VRenderContext* context);
};
void SetRenderContextService(const RenderContextService* service);

// The task slot: allocated by the library's start, freed by its close, after which every
// thread's record is forgotten.
bool IsTaskSlotAllocated();
void AllocateTaskSlot();
void FreeTaskSlot();
// Drops one reference of the calling thread's record; true when that released it.
bool ReleaseTaskRecord();
