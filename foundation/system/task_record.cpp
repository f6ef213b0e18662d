/*
 * Gives each thread a reference-counted record with its render context. A global generation number
 * decides whether a thread's stored pointer still counts, so freeing the slot cuts off the records
 * of all threads at once without visiting them. zrmInitializeTask and ReleaseTaskRecord balance
 * the count, while GetTaskRenderContext may make a record without taking a reference.
 */
#include "foundation/system/task_record.h"

#include <new>

#include "foundation/system/crash_handler.h"
#include "foundation/system/library.h"
#include "foundation/object/object.h"

namespace {

// A slot is one generation of thread-local values: a value set under an older generation reads
// as null, so a freed and re-allocated slot starts empty in every thread. 0: no slot.
std::atomic<std::uint32_t> g_slotGeneration{0};
// Not reset when the slot is freed, so a new slot gets a number that older records do not carry.
std::atomic<std::uint32_t> g_lastGeneration{0};
thread_local TaskRecord* t_record = nullptr;
thread_local std::uint32_t t_recordGeneration = 0;

std::atomic<const RenderContextService*> g_renderService{nullptr};

TaskRecord* SlotValue() {
    const std::uint32_t generation = g_slotGeneration.load();
    return generation != 0 && t_recordGeneration == generation ? t_record : nullptr;
}

// Stamps the pointer with the current generation, without which SlotValue would ignore it.
void SetSlotValue(TaskRecord* record) {
    t_record = record;
    t_recordGeneration = g_slotGeneration.load();
}

// The slot's record, created without a reference when missing; null when memory is exhausted.
TaskRecord* EnsureRecord() {
    TaskRecord* record = SlotValue();
    if (record != nullptr) return record;
    void* block = GlobalOperatorNew(sizeof(TaskRecord));
    if (block == nullptr) return nullptr;
    // Starting at 0 lets the first zrmInitializeTask reach 1 and set up the thread, even if
    // GetTaskRenderContext made the record earlier.
    record = new (block) TaskRecord{{0}, nullptr};
    SetSlotValue(record);
    return record;
}

}  // namespace

bool IsTaskSlotAllocated() {
    return g_slotGeneration.load() != 0;
}

void AllocateTaskSlot() {
    std::uint32_t expected = 0;
    const std::uint32_t generation = g_lastGeneration.fetch_add(1) + 1;
    // If two threads allocate together, the second exchange fails and the first generation stays;
    // the unused number is simply skipped.
    g_slotGeneration.compare_exchange_strong(expected, generation);
}

void FreeTaskSlot() {
    g_slotGeneration.store(0);
}

TaskRecord* GetTaskRecord() {
    return SlotValue();
}

void SetRenderContextService(const RenderContextService* service) {
    g_renderService.store(service);
}

void zrmInitializeTask() {
    if (!IsTaskSlotAllocated()) return;
    TaskRecord* record = EnsureRecord();
    if (record == nullptr) return;
    // Nested calls on a thread only add to the count; the floating-point state and crash handler
    // are set up on the first.
    if (record->referenceCount.fetch_add(1) + 1 == 1) {
        InitializeCodeThread();
        InstallCrashHandler();
    }
}

// True only when this call destroyed the record, which tells zrmCloseLibrary to close the thread's
// code state too.
bool ReleaseTaskRecord() {
    TaskRecord* record = SlotValue();
    if (record == nullptr || record->referenceCount.fetch_sub(1) - 1 != 0) return false;
    // The context goes first, while the record still holds the pointer to it.
    if (record->renderContext != nullptr) {
        if (const RenderContextService* service = g_renderService.load())
            service->release(record->renderContext);
    }
    record->~TaskRecord();
    GlobalOperatorDelete(record);
    // Otherwise SlotValue would keep returning the freed block.
    SetSlotValue(nullptr);
    return true;
}

void zrmCloseTask() {
    ReleaseTaskRecord();
}

VRenderContext* GetTaskRenderContext() {
    // A thread may ask for a context before any start; this call then counts as a library start.
    if (!IsTaskSlotAllocated()) zrmInitializeLibrary();
    TaskRecord* record = EnsureRecord();
    if (record == nullptr) return nullptr;
    // Created on first use and kept for the thread. With no service set it stays null, and the
    // next call tries again.
    if (record->renderContext == nullptr) {
        if (const RenderContextService* service = g_renderService.load())
            record->renderContext = service->create();
    }
    return record->renderContext;
}
