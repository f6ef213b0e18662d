// The sprite tree of an open script Window: its window sprite interface with the tree lock, and the
// lock records of the threads that hold that lock. The script side takes the lock re-entrantly per
// thread: a thread's record counts its plain locks and the nested entries made while it holds
// one, so a member may call other locked operations, and UpdateWindow can see that the caller
// holds the lock.
//
// Ownership: shared by the Window while its display is open and by whoever acquired it as the main
// window's lock (sprite_lock.h), so a Window that closes while another thread is inside a locked
// operation keeps the tree until that thread lets go. Each record belongs to the tree; a thread
// finds its own through a thread-local slot.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "script/objects/visual/sprite/sprite_lock.h"
#include "sprite/window/window_sprite_interface.h"

// One thread's hold on one tree.
struct VQSThreadLockRecord {
    std::int32_t lockCount = 0;    // plain locks (LockSpriteTree)
    std::int32_t nestedCount = 0;  // entries made while a plain lock was held
    VQSThreadLockRecord* next = nullptr;
};

class VQSWindowTree final : public VQSSpriteTreeLock, public std::enable_shared_from_this<VQSWindowTree> {
public:
    // Takes the interface (non-null).
    explicit VQSWindowTree(std::unique_ptr<VWindowSpriteInterface> windowInterface);
    // Frees every record; the interface goes last.
    ~VQSWindowTree();
    VQSWindowTree(const VQSWindowTree&) = delete;
    VQSWindowTree& operator=(const VQSWindowTree&) = delete;

    // The tree mutex (-1: no limit), counted in the calling thread's record: 0, or the interface's
    // result (4 on time-out).
    std::int32_t LockSpriteTree(std::int32_t milliseconds) override;
    // Lowers the count (not below 0) and releases the mutex once: the interface's result.
    std::int32_t UnlockSpriteTree() override;
    // While the thread holds a plain lock only its nested count rises (0); else LockSpriteTree(-1).
    std::int32_t EnterSpriteLock() override;
    std::int32_t LeaveSpriteLock() override;

    // True when the calling thread holds the lock (either count above 0).
    bool IsHeldByCallingThread() const;
    // How many threads have a record here.
    std::int32_t GetRecordCount() const;
    // Lets go of every hold of the calling thread (its counts become 0): what a thread does before
    // it waits for the window thread of a display it closes.
    void ReleaseCallingThread();

    VWindowSpriteInterface* GetInterface() const { return interface_.get(); }

    // Lets go of the calling thread's holds and frees its records in every tree that is still
    // alive: what a script thread does as it ends.
    static void FreeAllThreadLockRecords();

private:
    // The calling thread's record, or null.
    VQSThreadLockRecord* FindRecord() const;
    // The calling thread's record, made (and pushed onto the list) when it has none.
    VQSThreadLockRecord* UseRecord();
    // Unlinks and frees the calling thread's record, under the run time's global lock.
    void FreeCallingThreadRecord();

    std::unique_ptr<VWindowSpriteInterface> interface_;
    // Pushed by the threads themselves (interlocked), unlinked under the global lock.
    std::atomic<VQSThreadLockRecord*> records_{nullptr};
};
