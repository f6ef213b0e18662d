// The script run time's process-wide state: two global locks, the script heap, the thread slot of
// script threads, every script type's member-name table, the playing list of resources, the global
// sound mixer and display device, and the main context. Initialize and Release are counted: only
// the first Initialize and the last Release do work.
#pragma once
#include <cstdint>

#include "foundation/heap/heap.h"
#include "platform/sync.h"

class VPtrArray;
class VQSContext;
class VQSStrTagArray;
class VQSThread;
class VWaveMixingServer;
class VZRDrawImage;

// How the run time makes and ends the global sound mixer and display device: those belong to the
// sound and display subsystems, which the program installs at start-up (InstallDeviceServices).
struct VQSDeviceServices {
    // A mixer opened on DirectSound (directSound) or waveOut with the five values, or null.
    VWaveMixingServer* (*openMixer)(bool directSound, std::int32_t bufferMs, std::int32_t quantumMs,
                                    std::int32_t frequency, std::int32_t channels,
                                    std::int32_t bitsPerSample);
    void (*deleteMixer)(VWaveMixingServer* mixer);
    // An initialised display device, or null.
    VZRDrawImage* (*createDrawDevice)();
    void (*deleteDrawDevice)(VZRDrawImage* device);
};

// Rows of the member-name tables, one per script type. Rows whose classes belong to later
// subsystems are registered by them (RegisterMemberNames) before Initialize.
enum VQSMemberTableRow : std::int32_t {
    kQSMembersSystem = 0,
    kQSMembersReference = 1,
    kQSMembersInteger = 2,
    kQSMembersReal = 3,
    kQSMembersString = 4,
    kQSMembersArray = 5,
    kQSMembersHash = 6,
    kQSMembersResource = 7,
    kQSMembersResourceManager = 8,
    kQSMembersToneFilter = 9,
    kQSMembersSprite = 10,
    kQSMembersWindow = 11,
    kQSMembersMessageSprite = 12,
    kQSMembersMovieSprite = 13,
    kQSMembersSuperSprite = 14,
    kQSMembersParticleSprite = 15,
    kQSMembersInputFilter = 16,
    kQSMembersFile = 17,
    kQSMembersPolygonModel = 18,
    kQSMembersModelJoint = 19,
    kQSMembersParticleModel = 20,
    kQSMembersRenderSprite = 21,
    kQSMembersThread = 22,
    kQSMembersThreadEvent = 23,  // shared by ThreadMutex
    kQSMembersSetup = 24,
    kQSMemberTableRows = 25,
};

// How deep a thread holds the global and the reference lock.
struct VQSHeldLocks {
    std::int32_t global = 0;
    std::int32_t reference = 0;
};

class VQurelloScript {
public:
    VQurelloScript() = delete;

    // Heap flags non-zero without a heap: the run time makes its own script heap with them;
    // otherwise the given heap (null: the global heap) is the script heap.
    static void Initialize(std::uint32_t heapFlags, TZKHeap heap);
    static void Release();

    // The reference lock is taken around every variable load: its calls are inline.
    static void EnterGlobalLock() { globalLock_.Enter(); }
    static void LeaveGlobalLock() { globalLock_.Leave(); }
    static void EnterReferenceLock() { referenceLock_.Enter(); }
    static void LeaveReferenceLock() { referenceLock_.Leave(); }
    // A thread that must wait for a script thread to end lets go of every level of both locks
    // first (the script thread may need them to reach its end) and takes them again afterwards,
    // the global lock first.
    static VQSHeldLocks LeaveHeldLocks();
    static void ReenterHeldLocks(const VQSHeldLocks& held);

    static TZKHeap GetScriptHeap();

    // The sorted member names of a script type, or null before Initialize or for a row nobody
    // registered.
    static VQSStrTagArray* GetMemberTable(std::int32_t row);
    // A later subsystem's type supplies its null-terminated name list (in member-number order)
    // before Initialize; the list must live as long as the program.
    static void RegisterMemberNames(std::int32_t row, const char16_t* const* names);

    static void SetMainContext(VQSContext* context);
    static VQSContext* GetMainContext();
    // A script thread records itself (and the context it runs) in the calling thread's slot when
    // it starts. Every other thread (the main thread included) has none.
    static void SetCurrentContext(VQSThread* thread, VQSContext* context);
    // The script thread object that the calling thread runs, or null.
    static VQSThread* GetCurrentThread();
    // The context that the calling thread runs as a script thread, or null.
    static VQSContext* GetCurrentContext();

    // Resources that are playing; changed under the global lock.
    static VPtrArray* GetPlayingList();

    // The global sound mixer and display device, made through the installed services (none
    // without them) and ended by the last Release.
    static void InstallDeviceServices(const VQSDeviceServices* services);
    static VWaveMixingServer* CreateDirectSoundMixer(std::int32_t bufferMs, std::int32_t quantumMs,
                                                     std::int32_t frequency, std::int32_t channels,
                                                     std::int32_t bitsPerSample);
    static void CreateWaveOutMixer(std::int32_t bufferMs, std::int32_t quantumMs, std::int32_t frequency,
                                   std::int32_t channels, std::int32_t bitsPerSample);
    static void CreateDrawDevice();
    static VZRDrawImage* GetDrawDevice();
    static VWaveMixingServer* GetCurrentMixer();
    static VZRDrawImage* GetCurrentDrawDevice();
    static void SetCurrentMixer(VWaveMixingServer* mixer);
    static void SetCurrentDrawDevice(VZRDrawImage* device);

private:
    // The values' part of Initialize and Release, which run at the top of the run time where
    // every part is known: true when this call started the globals (the first Initialize), true
    // when this Leave was the last (ReleaseGlobals then ends them).
    static bool StartGlobals(std::uint32_t heapFlags, TZKHeap heap);
    static bool LeaveGlobals();
    static void ReleaseGlobals();
    // Both locks live as long as the process, without a destructor: a destructor that runs after
    // the last Release (a value held by a static object) still takes the reference lock.
    static platform::CriticalSection globalLock_;
    static platform::CriticalSection referenceLock_;
};

// Holds the reference lock for a scope.
class VQSReferenceLock {
public:
    VQSReferenceLock() { VQurelloScript::EnterReferenceLock(); }
    ~VQSReferenceLock() { VQurelloScript::LeaveReferenceLock(); }
    VQSReferenceLock(const VQSReferenceLock&) = delete;
    VQSReferenceLock& operator=(const VQSReferenceLock&) = delete;
};

// Holds the global lock for a scope.
class VQSGlobalLock {
public:
    VQSGlobalLock() { VQurelloScript::EnterGlobalLock(); }
    ~VQSGlobalLock() { VQurelloScript::LeaveGlobalLock(); }
    VQSGlobalLock(const VQSGlobalLock&) = delete;
    VQSGlobalLock& operator=(const VQSGlobalLock&) = delete;
};
