// The lock records of a Window's tree: a thread's nested entries ride on its plain lock, a release
// by a thread that holds nothing is refused, records go when their thread ends, and a thread's slot
// of a tree that has gone never answers for a newer tree.
#include "script/objects/visual/window/window_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

std::shared_ptr<VQSWindowTree> MakeTree() {
    return std::make_shared<VQSWindowTree>(std::make_unique<VWindowSpriteInterface>());
}

// What another thread gets when it tries the lock for a moment.
std::int32_t TryFromOtherThread(VQSWindowTree* tree) {
    std::int32_t result = -1;
    std::thread([&] {
        result = tree->LockSpriteTree(20);
        if (result == 0) tree->UnlockSpriteTree();
        VQSWindowTree::FreeAllThreadLockRecords();
    }).join();
    return result;
}

TEST(WindowTree, NestedEntriesRideOnThePlainLockUntilItIsReleased) {
    const auto tree = MakeTree();
    EXPECT_FALSE(tree->IsHeldByCallingThread());
    ASSERT_EQ(tree->LockSpriteTree(-1), 0);
    EXPECT_EQ(tree->EnterSpriteLock(), 0);
    EXPECT_EQ(tree->EnterSpriteLock(), 0);
    EXPECT_EQ(tree->LeaveSpriteLock(), 0);
    EXPECT_EQ(tree->LeaveSpriteLock(), 0);
    // The nested leaves did not let go of the plain lock.
    EXPECT_TRUE(tree->IsHeldByCallingThread());
    EXPECT_EQ(TryFromOtherThread(tree.get()), kSpriteLockTimeout);
    EXPECT_EQ(tree->UnlockSpriteTree(), 0);
    EXPECT_FALSE(tree->IsHeldByCallingThread());
    EXPECT_EQ(TryFromOtherThread(tree.get()), 0);
    // Nothing is held any more: the release is refused and the count stays at 0.
    EXPECT_EQ(tree->UnlockSpriteTree(), kSpriteLockNotHeld);
    EXPECT_FALSE(tree->IsHeldByCallingThread());
    VQSWindowTree::FreeAllThreadLockRecords();
}

TEST(WindowTree, AnEntryWithoutPlainLockTakesTheLockAndItsLeaveReleasesIt) {
    const auto tree = MakeTree();
    ASSERT_EQ(tree->EnterSpriteLock(), 0);
    EXPECT_TRUE(tree->IsHeldByCallingThread());
    EXPECT_EQ(TryFromOtherThread(tree.get()), kSpriteLockTimeout);
    EXPECT_EQ(tree->LeaveSpriteLock(), 0);
    EXPECT_FALSE(tree->IsHeldByCallingThread());
    EXPECT_EQ(TryFromOtherThread(tree.get()), 0);
    VQSWindowTree::FreeAllThreadLockRecords();
}

TEST(WindowTree, AThreadsRecordsGoWhenItEndsAndOthersStay) {
    const auto first = MakeTree();
    const auto second = MakeTree();
    ASSERT_EQ(first->LockSpriteTree(-1), 0);
    first->UnlockSpriteTree();
    for (int i = 0; i < 3; ++i) {
        std::thread([&] {
            first->EnterSpriteLock();
            first->LeaveSpriteLock();
            second->LockSpriteTree(-1);
            second->UnlockSpriteTree();
            EXPECT_EQ(first->GetRecordCount(), 2);
            VQSWindowTree::FreeAllThreadLockRecords();
        }).join();
    }
    // Only this thread's record is left, and it still works.
    EXPECT_EQ(first->GetRecordCount(), 1);
    EXPECT_EQ(second->GetRecordCount(), 0);
    ASSERT_EQ(first->LockSpriteTree(-1), 0);
    EXPECT_TRUE(first->IsHeldByCallingThread());
    first->UnlockSpriteTree();
    VQSWindowTree::FreeAllThreadLockRecords();
    EXPECT_EQ(first->GetRecordCount(), 0);
}

TEST(WindowTree, ASlotOfATreeThatWentNeverAnswersForANewOne) {
    for (int round = 0; round < 8; ++round) {
        auto tree = MakeTree();
        // Held when the tree goes: the record goes with the tree, not with the thread.
        ASSERT_EQ(tree->LockSpriteTree(-1), 0);
        ASSERT_EQ(tree->EnterSpriteLock(), 0);
        tree->GetInterface()->Unlock();
        tree.reset();
        // A new tree (often at the same address) knows nothing of this thread.
        auto next = MakeTree();
        EXPECT_FALSE(next->IsHeldByCallingThread());
        EXPECT_EQ(next->GetRecordCount(), 0);
    }
    VQSWindowTree::FreeAllThreadLockRecords();
}

}  // namespace
