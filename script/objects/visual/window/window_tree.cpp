#include "script/objects/visual/window/window_tree.h"

#include <algorithm>
#include <vector>

#include "script/runtime/values/qs_assert.h"
#include "script/runtime/values/qurello_script.h"

namespace {

// A thread's slot of one tree. The weak pointer tells a slot of a tree that has gone (its record
// gone with it) from one of a newer tree that happens to lie at the same address.
struct ThreadSlot {
    const VQSWindowTree* tree;
    std::weak_ptr<VQSWindowTree> alive;
    VQSThreadLockRecord* record;
};

thread_local std::vector<ThreadSlot> threadSlots;

}  // namespace

VQSWindowTree::VQSWindowTree(std::unique_ptr<VWindowSpriteInterface> windowInterface)
    : interface_(std::move(windowInterface)) {
    QS_ASSERT(interface_ != nullptr);
}

VQSWindowTree::~VQSWindowTree() {
    VQSThreadLockRecord* record = records_.exchange(nullptr);
    while (record != nullptr) {
        VQSThreadLockRecord* next = record->next;
        delete record;
        record = next;
    }
}

VQSThreadLockRecord* VQSWindowTree::FindRecord() const {
    for (const ThreadSlot& slot : threadSlots) {
        if (slot.tree == this && !slot.alive.expired()) return slot.record;
    }
    return nullptr;
}

VQSThreadLockRecord* VQSWindowTree::UseRecord() {
    if (VQSThreadLockRecord* record = FindRecord()) return record;
    // Slots of trees that have gone are dropped here, so that a thread that outlives many windows
    // keeps no more slots than trees it uses.
    std::erase_if(threadSlots, [](const ThreadSlot& slot) { return slot.alive.expired(); });
    auto* record = new VQSThreadLockRecord;
    record->next = records_.load();
    while (!records_.compare_exchange_weak(record->next, record)) {
    }
    threadSlots.push_back(ThreadSlot{this, weak_from_this(), record});
    return record;
}

std::int32_t VQSWindowTree::LockSpriteTree(std::int32_t milliseconds) {
    const std::int32_t result = interface_->Lock(static_cast<std::uint32_t>(milliseconds));
    if (result != 0) return result;
    ++UseRecord()->lockCount;
    return 0;
}

std::int32_t VQSWindowTree::UnlockSpriteTree() {
    if (VQSThreadLockRecord* record = FindRecord(); record != nullptr && record->lockCount > 0)
        --record->lockCount;
    return interface_->Unlock();
}

std::int32_t VQSWindowTree::EnterSpriteLock() {
    VQSThreadLockRecord* record = FindRecord();
    if (record != nullptr && record->lockCount > 0) {
        ++record->nestedCount;
        return 0;
    }
    return LockSpriteTree(-1);
}

std::int32_t VQSWindowTree::LeaveSpriteLock() {
    VQSThreadLockRecord* record = FindRecord();
    if (record != nullptr && record->nestedCount > 0) {
        --record->nestedCount;
        return 0;
    }
    return UnlockSpriteTree();
}

void VQSWindowTree::ReleaseCallingThread() {
    VQSThreadLockRecord* record = FindRecord();
    if (record == nullptr) return;
    for (; record->lockCount > 0; --record->lockCount) interface_->Unlock();
    record->nestedCount = 0;
}

bool VQSWindowTree::IsHeldByCallingThread() const {
    const VQSThreadLockRecord* record = FindRecord();
    return record != nullptr && (record->lockCount > 0 || record->nestedCount > 0);
}

std::int32_t VQSWindowTree::GetRecordCount() const {
    VQSGlobalLock lock;
    std::int32_t count = 0;
    for (const VQSThreadLockRecord* record = records_.load(); record != nullptr; record = record->next)
        ++count;
    return count;
}

void VQSWindowTree::FreeCallingThreadRecord() {
    const auto slot = std::find_if(threadSlots.begin(), threadSlots.end(), [this](const ThreadSlot& s) {
        return s.tree == this && !s.alive.expired();
    });
    if (slot == threadSlots.end()) return;
    VQSThreadLockRecord* record = slot->record;
    threadSlots.erase(slot);
    VQSGlobalLock lock;
    // Other threads push at the head meanwhile; everything behind it changes only under the lock.
    VQSThreadLockRecord* head = record;
    if (!records_.compare_exchange_strong(head, record->next)) {
        VQSThreadLockRecord* previous = records_.load();
        while (previous != nullptr && previous->next != record) previous = previous->next;
        QS_ASSERT(previous != nullptr);
        if (previous != nullptr) previous->next = record->next;
    }
    delete record;
}

void VQSWindowTree::FreeAllThreadLockRecords() {
    // Each tree is held while its record goes; one that is gone took its records with it.
    std::vector<std::shared_ptr<VQSWindowTree>> trees;
    for (const ThreadSlot& slot : threadSlots) {
        if (auto tree = slot.alive.lock()) trees.push_back(std::move(tree));
    }
    // A thread that ends while it holds a lock would leave the window waiting for it for ever.
    for (const auto& tree : trees) {
        tree->ReleaseCallingThread();
        tree->FreeCallingThreadRecord();
    }
    threadSlots.clear();
}
