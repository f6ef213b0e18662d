#include <gtest/gtest.h>

#include <cstdint>

#include "platform/signals.h"
#include "platform/thread.h"

namespace {

// An address that is never mapped, not null (so no null-pointer check steps in first).
void TouchUnmappedMemory(void*) {
    volatile std::uintptr_t address = 64;
    *reinterpret_cast<volatile std::int32_t*>(address) = 1;
}

void ExecuteInvalidInstruction(void*) {
    __builtin_trap();
}

void Count(void* data) {
    ++*static_cast<int*>(data);
}

// An inner guard whose body faults, then a fault of the outer body after it.
void NestedThenFault(void* data) {
    auto* results = static_cast<bool*>(data);
    results[0] = platform::RunGuarded(&TouchUnmappedMemory, nullptr);
    results[1] = true;
    TouchUnmappedMemory(nullptr);
    results[2] = true;  // never reached
}

TEST(FaultGuardTest, BodyThatReturnsGivesTrue) {
    int calls = 0;
    EXPECT_TRUE(platform::RunGuarded(&Count, &calls));
    EXPECT_EQ(calls, 1);
}

TEST(FaultGuardTest, FaultsAbandonTheBodyAndGiveFalse) {
    struct Case {
        const char* what;
        void (*body)(void*);
    };
    const Case cases[] = {{"access violation", &TouchUnmappedMemory},
                          {"invalid instruction", &ExecuteInvalidInstruction}};
    for (const Case& c : cases) {
        // Twice: the signal is usable again after the first jump out of the handler.
        EXPECT_FALSE(platform::RunGuarded(c.body, nullptr)) << c.what;
        EXPECT_FALSE(platform::RunGuarded(c.body, nullptr)) << c.what;
    }
    int calls = 0;
    EXPECT_TRUE(platform::RunGuarded(&Count, &calls));
}

TEST(FaultGuardTest, InnermostGuardTakesTheFaultThenTheOuterOneItsOwn) {
    bool results[3] = {true, false, false};
    EXPECT_FALSE(platform::RunGuarded(&NestedThenFault, results));
    EXPECT_FALSE(results[0]);
    EXPECT_TRUE(results[1]);
    EXPECT_FALSE(results[2]);
}

std::uint32_t GuardOnThread(void*) {
    return platform::RunGuarded(&TouchUnmappedMemory, nullptr) ? 1 : 0;
}

TEST(FaultGuardTest, WorksOnAnotherThread) {
    platform::Thread* thread = platform::Thread::Start(&GuardOnThread, nullptr, 0);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(thread->Ended()->Wait(platform::kInfinite), 0);
    std::uint32_t code = 1;
    EXPECT_TRUE(thread->GetExitCode(&code));
    EXPECT_EQ(code, 0u);
    delete thread;
}

}  // namespace
