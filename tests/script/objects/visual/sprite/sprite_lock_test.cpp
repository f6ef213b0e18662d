/*
 * Checks how the main sprite tree lock is taken and given back, using a fake lock that writes each
 * call into one string. The tests reach the fake through a source installed for each test, whose
 * two functions hand the lock out and take it back while counting holds. Comparing the string
 * checks the kind, order and number of calls at once, and the hold count must be back at zero when
 * the scopes have ended.
 */
#include "script/objects/visual/sprite/sprite_lock.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Records the calls in order; the lock answers `answer` to every take.
class RecordingLock : public VQSSpriteTreeLock {
public:
    std::int32_t LockSpriteTree(std::int32_t milliseconds) override {
        calls += "lock(" + std::to_string(milliseconds) + ")";
        return answer;
    }
    std::int32_t UnlockSpriteTree() override {
        calls += "unlock";
        return 0;
    }
    std::int32_t EnterSpriteLock() override {
        calls += "enter";
        return answer;
    }
    std::int32_t LeaveSpriteLock() override {
        calls += "leave";
        return 0;
    }
    std::string calls;
    std::int32_t answer = 0;
    int held = 0;
};

RecordingLock* mainLock = nullptr;

// The second function counts down through mainLock and ignores its argument, so mainLock must stay
// set until the last hold is given back.
const VQSSpriteLockSource kSource = {
    [] {
        return mainLock != nullptr ? (++mainLock->held, static_cast<VQSSpriteTreeLock*>(mainLock)) : nullptr;
    },
    [](VQSSpriteTreeLock*) { --mainLock->held; }};

class SpriteLockTest : public ::testing::Test {
protected:
    void SetUp() override { InstallSpriteLockSource(&kSource); }
    void TearDown() override {
        mainLock = nullptr;
        InstallSpriteLockSource(nullptr);
    }
};

TEST_F(SpriteLockTest, WithoutWindowNothingIsTakenAndLockSpritesAnswersFour) {
    { VQSSpriteLockScope scope; }
    EXPECT_EQ(LockMainSpriteTree(-1), kNoSpriteWindow);
    EXPECT_EQ(UnlockMainSpriteTree(), 0);
    InstallSpriteLockSource(nullptr);
    EXPECT_EQ(LockMainSpriteTree(10), kNoSpriteWindow);
}

TEST_F(SpriteLockTest, ScopesTakeTheirKindAndHoldTheWindowWhileLocked) {
    RecordingLock lock;
    mainLock = &lock;
    {
        VQSSpriteLockScope reentrant;
        EXPECT_EQ(lock.held, 1);
        VQSSpriteLockScope tree(VQSSpriteLockScope::kTree);
        EXPECT_EQ(lock.held, 2);
    }
    // Scopes end in reverse order: the tree scope unlocks before the reentrant one leaves.
    EXPECT_EQ(lock.calls, "enterlock(-1)unlockleave");
    EXPECT_EQ(lock.held, 0);
    EXPECT_EQ(LockMainSpriteTree(50), 0);
    EXPECT_EQ(lock.calls, "enterlock(-1)unlockleavelock(50)");
}

TEST_F(SpriteLockTest, AFailedTakeIsNotReleased) {
    RecordingLock lock;
    lock.answer = 4;
    mainLock = &lock;
    { VQSSpriteLockScope scope; }
    // The answer 4 means not taken, so no "leave" follows, yet the hold is still returned.
    EXPECT_EQ(lock.calls, "enter");
    EXPECT_EQ(lock.held, 0);
}

}  // namespace
