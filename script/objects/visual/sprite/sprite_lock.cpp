/*
 * Borrows the main window's tree lock through one installed source of two function pointers. Each
 * operation acquires the lock object, works on it and hands it back to the source, whose pointer
 * is kept but not owned.
 */
#include "script/objects/visual/sprite/sprite_lock.h"

#include <atomic>

namespace {

std::atomic<const VQSSpriteLockSource*> lockSource{nullptr};

VQSSpriteTreeLock* AcquireMain() {
    const VQSSpriteLockSource* source = lockSource.load();
    return source != nullptr ? source->AcquireMainLock() : nullptr;
}

void ReleaseMain(VQSSpriteTreeLock* lock) {
    // Reads the source afresh, so one must still be installed while a lock is out.
    if (lock != nullptr) lockSource.load()->ReleaseMainLock(lock);
}

}  // namespace

void InstallSpriteLockSource(const VQSSpriteLockSource* source) {
    lockSource.store(source);
}

std::int32_t LockMainSpriteTree(std::int32_t milliseconds) {
    VQSSpriteTreeLock* lock = AcquireMain();
    if (lock == nullptr) return kNoSpriteWindow;
    const std::int32_t result = lock->LockSpriteTree(milliseconds);
    ReleaseMain(lock);
    return result;
}

std::int32_t UnlockMainSpriteTree() {
    VQSSpriteTreeLock* lock = AcquireMain();
    if (lock == nullptr) return 0;
    const std::int32_t result = lock->UnlockSpriteTree();
    ReleaseMain(lock);
    return result;
}

VQSSpriteLockScope::VQSSpriteLockScope(Kind kind) : kind_(kind), lock_(AcquireMain()) {
    if (lock_ == nullptr) return;
    // Only a result of 0 counts as held; otherwise the destructor hands the object back without
    // unlocking it.
    held_ = (kind_ == kReentrant ? lock_->EnterSpriteLock() : lock_->LockSpriteTree(-1)) == 0;
}

VQSSpriteLockScope::~VQSSpriteLockScope() {
    if (lock_ == nullptr) return;
    if (held_) {
        if (kind_ == kReentrant)
            lock_->LeaveSpriteLock();
        else
            lock_->UnlockSpriteTree();
    }
    ReleaseMain(lock_);
}
