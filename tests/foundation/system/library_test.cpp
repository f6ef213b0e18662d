/*
 * Checks how starts and closes of the library are counted, how the task record of each thread
 * follows them, and that class casts answer only for their own class. Starting the library gives
 * the calling thread a record with one reference; another thread opens its own with
 * zrmInitializeTask and balances it with zrmCloseTask. Library state and the installed hooks are
 * shared by the whole process, so a test that starts the library must also close it, or the next
 * one begins with it running.
 */
#include "foundation/system/library.h"

#include <thread>

#include <gtest/gtest.h>

#include "foundation/object/class_casts.h"
#include "foundation/system/task_record.h"
#include "platform/sync.h"

namespace {

// A stand-in for the 3D subsystem's render contexts that counts them.
std::atomic<int> g_contextsAlive{0};
// The handle is really a heap int that ReleaseContext casts back before deleting, so it may be
// compared but not used as a context.
VRenderContext* CreateContext() {
    ++g_contextsAlive;
    return reinterpret_cast<VRenderContext*>(new int(1));
}
void ReleaseContext(VRenderContext* context) {
    --g_contextsAlive;
    delete reinterpret_cast<int*>(context);
}
const RenderContextService kCountingService{&CreateContext, &ReleaseContext};

int g_cosineCalls = 0;
void CountCosineTables() {
    ++g_cosineCalls;
}

}  // namespace

TEST(Library, StartsOnceAndEndsWithTheBalancingClose) {
    EXPECT_EQ(zrmGetLibraryVersion(), 0x309A0u);
    SetCosineTableInitializer(&CountCosineTables);
    g_cosineCalls = 0;
    zrmInitializeLibrary();
    zrmInitializeLibrary();
    EXPECT_EQ(g_cosineCalls, 1);
    ASSERT_NE(GetTaskRecord(), nullptr);
    // The second start is counted by the library and not by the record, which keeps the single
    // reference of the first start.
    EXPECT_EQ(GetTaskRecord()->referenceCount.load(), 1);
    EXPECT_NE(zrmGetImageGlobalHeap(), nullptr);
    zrmCloseLibrary();
    EXPECT_TRUE(IsTaskSlotAllocated());
    EXPECT_NE(GetTaskRecord(), nullptr);
    zrmCloseLibrary();
    EXPECT_FALSE(IsTaskSlotAllocated());
    EXPECT_EQ(GetTaskRecord(), nullptr);
    zrmCloseLibrary();  // unbalanced: no effect, and the next start still works
    zrmInitializeLibrary();
    // A start after the last close is a full one, so the cosine tables are set up a second time.
    EXPECT_EQ(g_cosineCalls, 2);
    EXPECT_NE(GetTaskRecord(), nullptr);
    zrmCloseLibrary();
    SetCosineTableInitializer(nullptr);
}

TEST(TaskRecord, CountsReferencesAndReleasesTheRenderContextWithTheLast) {
    SetRenderContextService(&kCountingService);
    zrmInitializeLibrary();
    std::thread worker([] {
        // A running library is not enough: a new thread has no record until it opens one.
        EXPECT_EQ(GetTaskRecord(), nullptr);
        zrmInitializeTask();
        zrmInitializeTask();
        ASSERT_NE(GetTaskRecord(), nullptr);
        EXPECT_EQ(GetTaskRecord()->referenceCount.load(), 2);
        VRenderContext* context = GetTaskRenderContext();
        ASSERT_NE(context, nullptr);
        // The context is created on the first request and then kept, so a second request returns
        // the same pointer and the count of living contexts stays at 1.
        EXPECT_EQ(GetTaskRenderContext(), context);
        EXPECT_EQ(g_contextsAlive.load(), 1);
        zrmCloseTask();
        // Two opens need two closes: the first only lowers the count from 2 to 1, so the context
        // must survive it.
        EXPECT_EQ(g_contextsAlive.load(), 1);
        zrmCloseTask();
        EXPECT_EQ(g_contextsAlive.load(), 0);
        EXPECT_EQ(GetTaskRecord(), nullptr);
    });
    worker.join();
    zrmCloseLibrary();
    SetRenderContextService(nullptr);
}

TEST(TaskRecord, NothingBeforeTheLibraryStartsAndRenderContextStartsIt) {
    // With the library not started this call does nothing, while GetTaskRenderContext below starts
    // it by itself.
    zrmInitializeTask();
    EXPECT_EQ(GetTaskRecord(), nullptr);
    // Without a 3D subsystem there is no context, but the library and the record now exist.
    EXPECT_EQ(GetTaskRenderContext(), nullptr);
    ASSERT_NE(GetTaskRecord(), nullptr);
    EXPECT_EQ(GetTaskRecord()->referenceCount.load(), 1);  // the start's own reference
    zrmCloseLibrary();
    EXPECT_EQ(GetTaskRecord(), nullptr);
}

TEST(TaskRecord, AFreedSlotForgetsRecordsOfOtherThreads) {
    zrmInitializeLibrary();
    // The events fix the order: the worker opens its record, this thread closes and restarts the
    // library, and only then does the worker look again.
    platform::Event started(true, false), closed(true, false);
    std::thread worker([&] {
        zrmInitializeTask();
        started.Set();
        closed.Wait(platform::kInfinite);
        // The library runs again by now, but the worker's record belonged to the slot that was
        // freed, so it must not turn up in the new one.
        EXPECT_EQ(GetTaskRecord(), nullptr);
        zrmCloseTask();  // nothing left to close
    });
    started.Wait(platform::kInfinite);
    zrmCloseLibrary();
    zrmInitializeLibrary();
    closed.Set();
    worker.join();
    zrmCloseLibrary();
}

namespace {
// Declared under the class name VQSSprite, which lets VQSSpriteCast accept an object whose C++
// type has another name.
class VQSSpriteStandIn : public TZKObject {
    TZK_DECLARE_CLASS(VQSSprite, TZKObject)
};
}  // namespace

TEST(ClassCasts, AnswerOnlyForTheirClass) {
    VQSSpriteStandIn sprite;
    TZKObject plain;
    EXPECT_EQ(static_cast<void*>(VQSSpriteCast(&sprite)), static_cast<void*>(&sprite));
    EXPECT_EQ(VQSSpriteCast(&plain), nullptr);
    EXPECT_EQ(VQSSpriteCast(nullptr), nullptr);
    EXPECT_EQ(JVKOPArchiveCast(&sprite), nullptr);
    EXPECT_EQ(JVKOPArchiveCast(nullptr), nullptr);
}
