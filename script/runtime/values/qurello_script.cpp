/*
 * Keeps the script run time's shared state in file-local variables and hands it out through static
 * methods. StartGlobals counts a user in, and the first one sets up the heap, the playing list and
 * the name tables. LeaveGlobals counts a user out and reports the last, after which ReleaseGlobals
 * takes everything down. The mixer and display device are made on demand through the installed
 * services, so those have to be in place before a create call can succeed.
 */
#include "script/runtime/values/qurello_script.h"

#include <atomic>
#include <cassert>

#include "foundation/object/ptr_array.h"
#include "foundation/text/wide_string.h"
#include "script/runtime/values/member_names.h"
#include "script/runtime/values/qs_str_tag_array.h"

namespace {

std::atomic<std::int32_t> initializeCount{0};
TZKHeap scriptHeap = nullptr;
// Kept only for comparison with scriptHeap at the end: the two differ just when StartGlobals made
// the heap itself.
TZKHeap callerHeap = nullptr;
VPtrArray* playingList = nullptr;
VQSStrTagArray* memberTables[kQSMemberTableRows] = {};
const char16_t* const* registeredNames[kQSMemberTableRows] = {};
VQSContext* mainContext = nullptr;
// The current mixer and display device are borrowed pointers that callers may redirect; the global
// pair below is what ReleaseGlobals deletes.
VWaveMixingServer* currentMixer = nullptr;
VZRDrawImage* currentDrawDevice = nullptr;
const VQSDeviceServices* deviceServices = nullptr;
VWaveMixingServer* globalMixer = nullptr;
VZRDrawImage* globalDrawDevice = nullptr;

// What a script thread records about itself on its own system thread; every other thread keeps
// the empty record.
struct CurrentThreadRecord {
    VQSThread* thread = nullptr;
    VQSContext* context = nullptr;
};
thread_local CurrentThreadRecord currentThread;

// The row is not checked here, so callers must pass 0 to kQSMemberTableRows - 1. Built-in names
// win over registered ones.
const char16_t* const* NamesOfRow(std::int32_t row) {
    const char16_t* const* names = GetBuiltinMemberNames(row);
    return names != nullptr ? names : registeredNames[row];
}

// The sorted table of one row's names; null when the row has no list or memory runs out.
VQSStrTagArray* BuildMemberTable(const char16_t* const* names) {
    if (names == nullptr) return nullptr;
    auto* table = new VQSStrTagArray;
    if (table == nullptr) return nullptr;
    for (; *names != nullptr; ++names) {
        auto* name = new VWideString(*names);
        if (name == nullptr || table->AddTag(name) < 0) {
            delete table;
            return nullptr;
        }
    }
    return table;
}

}  // namespace

bool VQurelloScript::StartGlobals(std::uint32_t heapFlags, TZKHeap heap) {
    // fetch_add returns the old count: the first call sees 0 + 1 == 1 and goes on, while a second
    // sees 2 and returns false with its flags and heap ignored.
    if (initializeCount.fetch_add(1) + 1 != 1) return false;
    scriptHeap = heapFlags != 0 && heap == nullptr ? tzkHeapCreate(0, 0, heapFlags, nullptr) : heap;
    callerHeap = heap;
    playingList = new VPtrArray;
    for (std::int32_t row = 0; row < kQSMemberTableRows; ++row)
        memberTables[row] = BuildMemberTable(NamesOfRow(row));
    return true;
}

bool VQurelloScript::LeaveGlobals() {
    return initializeCount.fetch_sub(1) - 1 == 0;
}

void VQurelloScript::ReleaseGlobals() {
    // Taken by reference so that the array slot itself becomes null. registeredNames is left
    // alone, which lets a later StartGlobals rebuild the same tables.
    for (VQSStrTagArray*& table : memberTables) {
        delete table;
        table = nullptr;
    }
    delete playingList;
    playingList = nullptr;
    currentMixer = nullptr;
    currentDrawDevice = nullptr;
    // The services need no null test here, since a global device can only have come from them.
    if (globalMixer != nullptr) deviceServices->deleteMixer(globalMixer);
    if (globalDrawDevice != nullptr) deviceServices->deleteDrawDevice(globalDrawDevice);
    globalMixer = nullptr;
    globalDrawDevice = nullptr;
    // With flags 0 and a caller's heap both pointers are equal and the heap is left to the caller;
    // a heap created from the flags differs from the null callerHeap and is destroyed.
    if (scriptHeap != callerHeap) {
        tzkHeapDump(scriptHeap, 256);
        tzkHeapDestroy(scriptHeap);
    }
    mainContext = nullptr;
    scriptHeap = nullptr;
    callerHeap = nullptr;
}

// Constant initialization makes both locks usable from constructors of static objects in other
// source files, whatever order those run in.
constinit platform::CriticalSection VQurelloScript::globalLock_;
constinit platform::CriticalSection VQurelloScript::referenceLock_;

VQSHeldLocks VQurelloScript::LeaveHeldLocks() {
    // Both depths are read before the first Leave, because leaving changes them. Held at global 2
    // and reference 1, the thread leaves the reference lock once and the global lock twice, and
    // ReenterHeldLocks repeats those counts in the opposite order.
    const VQSHeldLocks held{static_cast<std::int32_t>(globalLock_.GetHoldDepth()),
                            static_cast<std::int32_t>(referenceLock_.GetHoldDepth())};
    for (std::int32_t i = 0; i < held.reference; ++i) LeaveReferenceLock();
    for (std::int32_t i = 0; i < held.global; ++i) LeaveGlobalLock();
    return held;
}

void VQurelloScript::ReenterHeldLocks(const VQSHeldLocks& held) {
    for (std::int32_t i = 0; i < held.global; ++i) EnterGlobalLock();
    for (std::int32_t i = 0; i < held.reference; ++i) EnterReferenceLock();
}

TZKHeap VQurelloScript::GetScriptHeap() {
    return scriptHeap;
}

VQSStrTagArray* VQurelloScript::GetMemberTable(std::int32_t row) {
    return row >= 0 && row < kQSMemberTableRows ? memberTables[row] : nullptr;
}

void VQurelloScript::RegisterMemberNames(std::int32_t row, const char16_t* const* names) {
    if (row < 0 || row >= kQSMemberTableRows || GetBuiltinMemberNames(row) != nullptr) return;
    // Only the pointer is stored, and BuildMemberTable reads the list again at each start.
    registeredNames[row] = names;
    // A late registration still gets its table.
    if (initializeCount.load() > 0 && memberTables[row] == nullptr)
        memberTables[row] = BuildMemberTable(names);
}

void VQurelloScript::SetMainContext(VQSContext* context) {
    mainContext = context;
}

VQSContext* VQurelloScript::GetMainContext() {
    return mainContext;
}

void VQurelloScript::SetCurrentContext(VQSThread* thread, VQSContext* context) {
    currentThread.thread = thread;
    currentThread.context = context;
}

VQSThread* VQurelloScript::GetCurrentThread() {
    return currentThread.thread;
}

VQSContext* VQurelloScript::GetCurrentContext() {
    return currentThread.context;
}

VPtrArray* VQurelloScript::GetPlayingList() {
    return playingList;
}

void VQurelloScript::InstallDeviceServices(const VQSDeviceServices* services) {
    // Devices made through one set of services are ended through the same set.
    assert(globalMixer == nullptr && globalDrawDevice == nullptr);
    deviceServices = services;
}

namespace {

// A failed opening leaves the global null, so the caller may try the other kind.
void OpenGlobalMixer(bool directSound, std::int32_t bufferMs, std::int32_t quantumMs, std::int32_t frequency,
                     std::int32_t channels, std::int32_t bitsPerSample) {
    // An open mixer of either kind makes this a no-op, and the new settings are ignored.
    if (globalMixer != nullptr || deviceServices == nullptr) return;
    globalMixer =
        deviceServices->openMixer(directSound, bufferMs, quantumMs, frequency, channels, bitsPerSample);
    // A failed opening leaves the current mixer as it was.
    if (globalMixer != nullptr) currentMixer = globalMixer;
}

}  // namespace

VWaveMixingServer* VQurelloScript::CreateDirectSoundMixer(std::int32_t bufferMs, std::int32_t quantumMs,
                                                          std::int32_t frequency, std::int32_t channels,
                                                          std::int32_t bitsPerSample) {
    OpenGlobalMixer(true, bufferMs, quantumMs, frequency, channels, bitsPerSample);
    // May be a mixer opened earlier through waveOut, or null if none could be opened.
    return globalMixer;
}

void VQurelloScript::CreateWaveOutMixer(std::int32_t bufferMs, std::int32_t quantumMs, std::int32_t frequency,
                                        std::int32_t channels, std::int32_t bitsPerSample) {
    OpenGlobalMixer(false, bufferMs, quantumMs, frequency, channels, bitsPerSample);
}

void VQurelloScript::CreateDrawDevice() {
    if (globalDrawDevice != nullptr || deviceServices == nullptr) return;
    globalDrawDevice = deviceServices->createDrawDevice();
    if (globalDrawDevice != nullptr) currentDrawDevice = globalDrawDevice;
}

VZRDrawImage* VQurelloScript::GetDrawDevice() {
    return globalDrawDevice;
}

VWaveMixingServer* VQurelloScript::GetCurrentMixer() {
    return currentMixer;
}

VZRDrawImage* VQurelloScript::GetCurrentDrawDevice() {
    return currentDrawDevice;
}

void VQurelloScript::SetCurrentMixer(VWaveMixingServer* mixer) {
    // The previous mixer is not deleted, and the new one stays the caller's to end.
    currentMixer = mixer;
}

void VQurelloScript::SetCurrentDrawDevice(VZRDrawImage* device) {
    currentDrawDevice = device;
}
