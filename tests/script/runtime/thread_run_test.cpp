// Script threads at work: results, exception handlers, suspension, a mutex shared by five
// threads, waits that time out, and threads that end with the context or object that owns them.
#include <atomic>
#include <memory>

#include "foundation/file/memory_file.h"
#include "foundation/system/task_record.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/threads/script_thread.h"
#include "script/runtime/threads/thread_context.h"
#include "tests/script/runtime/thread_test_support.h"
#include "tests/support/debug_capture.h"

using namespace thread_test;

namespace {

constexpr std::uint32_t kForever = platform::kInfinite;

class ThreadRunTest : public VMTest {
protected:
    void DeclareGlobal(const char16_t* name, VQSObject* value) {
        image_.GetDeclaredGlobals().AddVariable(name, value);
    }
    VQSThread* ThreadNamed(const char16_t* name) {
        return static_cast<VQSThread*>(VQSObject::GetRealObject(Global(name)));
    }
    // The global, read while the threads that write it are held.
    std::int64_t HeldValue(VQSThread* thread, const char16_t* name) {
        EXPECT_EQ(thread->SuspendThread(kForever), VQSThread::kDone);
        const std::int64_t value = IntegerOf(Global(name));
        EXPECT_EQ(thread->ResumeThread(), VQSThread::kDone);
        return value;
    }
};

std::atomic<int> endHookCalls{0};

void CountEnd() {
    endHookCalls.fetch_add(1);
}

TEST_F(ThreadRunTest, ThreadsStartRunOnceAndHandBackTheirResult) {
    DeclareObject(image_, u"t", u"Thread");
    DeclareObject(image_, u"gate", u"ThreadEvent");
    WriteSum(code_);
    code_.Function(u"waiter");
    code_.Enter(u"waiter");
    CallStatement(code_, u"gate", u"Wait");
    code_.LoadInteger(1);
    code_.Return();
    ASSERT_EQ(Build(), nullptr);
    VQSThread* thread = ThreadNamed(u"t");
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->GetParent(), &context_);
    VQSObject* gate = Global(u"gate");
    VQSThread::SetEndHook(&CountEnd);
    const int endsBefore = endHookCalls.load();

    EXPECT_EQ(InvokeInteger(context_, thread, u"BeginThread", {}, u"missing"), 1);
    EXPECT_EQ(InvokeInteger(context_, thread, u"BeginThread", {100}, u"sum"), 0);
    EXPECT_EQ(InvokeInteger(context_, thread, u"GetThreadResult"), 5050);
    EXPECT_EQ(InvokeInteger(context_, thread, u"IsThreadRunning"), 0);
    EXPECT_EQ(InvokeInteger(context_, thread, u"GetThreadResult"), 5050);  // the result stays

    InvokeInteger(context_, gate, u"Create");
    EXPECT_EQ(InvokeInteger(context_, thread, u"BeginThread", {}, u"waiter"), 0);
    EXPECT_EQ(InvokeInteger(context_, thread, u"BeginThread", {100}, u"sum"), 1);  // still running
    EXPECT_EQ(InvokeInteger(context_, thread, u"IsThreadRunning"), -1);
    InvokeInteger(context_, gate, u"Set");
    EXPECT_EQ(InvokeInteger(context_, thread, u"GetThreadResult"), 1);
    EXPECT_EQ(InvokeInteger(context_, thread, u"IsThreadRunning"), 0);
    VQSThread::SetEndHook(nullptr);
    EXPECT_EQ(endHookCalls.load() - endsBefore, 2);  // each run that ended gave up its window locks
}

TEST_F(ThreadRunTest, AnUncaughtFailureGoesToTheHandlerAndTheDebugOutput) {
    DeclareObject(image_, u"t", u"Thread");
    DeclareGlobal(u"caught", new VQSString(u"none"));
    code_.Function(u"failing");
    code_.Enter(u"failing");
    code_.LoadInteger(1);
    code_.Call(kCallMember, 1, u"Nope");
    code_.Return();
    code_.Function(u"handler");
    code_.Enter(u"handler", {{kString, u"message"}});
    code_.LoadName(kGlobal, u"caught");
    code_.LoadName(kStack, u"message");
    code_.Store();
    code_.Free();
    code_.Return(kReturnNothing);
    ASSERT_EQ(Build(), nullptr);
    VQSThread* thread = ThreadNamed(u"t");
    const char* message = "Integer::Nope 関数が見つかりません。";

    struct Case {
        const char16_t* handler;
        const char16_t* caught;
    };
    const Case cases[] = {
        {u"", u"none"},
        {u"undefined", u"none"},  // a name the image does not define calls nothing
        {u"handler", u"Integer::Nope \u95a2\u6570\u304c\u898b\u3064\u304b\u308a\u307e\u305b\u3093\u3002"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InvokeInteger(context_, thread, u"SetExceptionHandler", {}, c.handler), 0);
        DebugCapture capture;
        EXPECT_EQ(InvokeInteger(context_, thread, u"BeginThread", {}, u"failing"), 0);
        const std::unique_ptr<VQSObject> result = Invoke(context_, thread, u"GetThreadResult");
        EXPECT_TRUE(IsUnboundReference(result.get()));
        EXPECT_EQ(TextOf(Global(u"caught")), c.caught) << Narrow(c.handler);
        EXPECT_EQ(capture.Text(), std::string("スレッドで例外が発生しました；\n") + message + "\n\n");
    }
}

TEST_F(ThreadRunTest, SuspensionsNestAndResumptionsUndoThem) {
    DeclareGlobal(u"count", new VQSInteger(0));
    DeclareObject(image_, u"t", u"Thread");
    WriteSpin(code_);
    ASSERT_EQ(Build(), nullptr);
    VQSThread* thread = ThreadNamed(u"t");
    VQSContext& threadContext = thread->GetThreadContext();
    ASSERT_EQ(InvokeInteger(context_, thread, u"BeginThread", {}, u"spin"), 0);
    while (HeldValue(thread, u"count") == 0) platform::Sleep(1);

    EXPECT_EQ(thread->SuspendThread(kForever), VQSThread::kDone);
    EXPECT_EQ(thread->SuspendThread(kForever), VQSThread::kDone);
    const std::int64_t held = IntegerOf(Global(u"count"));
    EXPECT_EQ(thread->ResumeThread(), VQSThread::kDone);
    EXPECT_EQ(threadContext.GetState(), VQSContext::kPaused);  // one suspension is left
    platform::Sleep(10);
    EXPECT_EQ(IntegerOf(Global(u"count")), held);
    EXPECT_EQ(thread->ResumeThread(), VQSThread::kDone);
    while (HeldValue(thread, u"count") == held) platform::Sleep(1);

    EXPECT_EQ(thread->ResumeThread(), VQSThread::kDone);  // not suspended: nothing changes
    EXPECT_EQ(threadContext.GetState(), VQSContext::kRunning);
    EXPECT_EQ(thread->StopThread(kForever), VQSThread::kDone);
    EXPECT_FALSE(thread->IsRunning());
    EXPECT_EQ(thread->StopThread(kForever), VQSThread::kDone);
}

// A running thread's record written by a context that did not suspend it: the thread is held
// while it is written, runs on afterwards, and its copy runs again once loaded.
TEST_F(ThreadRunTest, ARunningThreadIsHeldWhileItsRecordIsWritten) {
    DeclareGlobal(u"count", new VQSInteger(0));
    DeclareObject(image_, u"t", u"Thread");
    WriteSpin(code_);
    ASSERT_EQ(Build(), nullptr);
    VQSThread* thread = ThreadNamed(u"t");
    ASSERT_EQ(InvokeInteger(context_, thread, u"BeginThread", {}, u"spin"), 0);
    while (HeldValue(thread, u"count") == 0) platform::Sleep(1);

    VMemoryFile file;
    ASSERT_EQ(file.Create(0), 0);
    context_.LinkAllRoots();  // references in the thread's stack are written as paths from the globals
    ASSERT_EQ(context_.SaveObject(&file, thread), nullptr);
    EXPECT_TRUE(thread->IsRunning());
    EXPECT_EQ(static_cast<VQSThreadContext&>(thread->GetThreadContext()).GetSuspendCount(), 0);
    const std::int64_t saved = HeldValue(thread, u"count");
    while (HeldValue(thread, u"count") == saved) platform::Sleep(1);
    EXPECT_EQ(thread->StopThread(kForever), VQSThread::kDone);
    file.Seek(0, kSeekBegin);
    VQSObject* loaded = nullptr;
    ASSERT_EQ(context_.LoadObject(&file, &loaded), nullptr);
    std::unique_ptr<VQSObject> owner(loaded);
    ASSERT_EQ(loaded->CommitAllReference(&context_), nullptr);
    auto* copy = static_cast<VQSThread*>(loaded);
    EXPECT_EQ(copy->GetParent(), &context_);
    VQSThread::RestartLoadedChildren(&context_);
    EXPECT_TRUE(copy->IsRunning());
    EXPECT_EQ(static_cast<VQSThreadContext&>(copy->GetThreadContext()).GetSuspendCount(), 0);
    const std::int64_t before = HeldValue(copy, u"count");
    while (HeldValue(copy, u"count") == before) platform::Sleep(1);
    EXPECT_EQ(copy->StopThread(kForever), VQSThread::kDone);
}

// Four threads and the main thread each add 1 to a global many times, each addition inside the
// same mutex; the main thread takes it the way every thread does.
TEST_F(ThreadRunTest, FiveThreadsAddUnderOneMutexToTheExactSum) {
    constexpr std::int32_t kAdditions = 1500;
    const char16_t* const threads[] = {u"t1", u"t2", u"t3", u"t4"};
    DeclareObject(image_, u"lock", u"ThreadMutex");
    DeclareGlobal(u"total", new VQSInteger(0));
    for (const char16_t* name : threads) DeclareObject(image_, name, u"Thread");
    auto addUnderLock = [&] {
        Repeat(code_, u"i", kAdditions, [&] {
            CallStatement(code_, u"lock", u"Wait");
            AddToGlobal(code_, u"total", 1);
            CallStatement(code_, u"lock", u"Reset");
        });
    };
    code_.Function(u"worker");
    code_.Enter(u"worker");
    addUnderLock();
    code_.LoadInteger(0);
    code_.Return();
    code_.Function(u"main");
    code_.Enter(u"main");
    CallStatement(code_, u"lock", u"Create");
    for (const char16_t* name : threads) CallStatement(code_, name, u"BeginThread", {}, u"worker");
    addUnderLock();
    for (const char16_t* name : threads) CallStatement(code_, name, u"GetThreadResult");
    code_.LoadName(kGlobal, u"total");
    code_.Return();
    ASSERT_EQ(Run(u"main"), nullptr);
    EXPECT_EQ(IntegerOf(Result()), 5 * kAdditions);
    EXPECT_EQ(InvokeInteger(context_, Global(u"lock"), u"Value"), 0);
}

// Waits with a time-out end and report it; nothing here measures how long they took.
TEST_F(ThreadRunTest, TimedWaitsReturnAndReportTheTimeOut) {
    DeclareObject(image_, u"lock", u"ThreadMutex");
    DeclareObject(image_, u"ready", u"ThreadEvent");
    DeclareObject(image_, u"gate", u"ThreadEvent");
    DeclareObject(image_, u"holder", u"Thread");
    DeclareObject(image_, u"tryer", u"Thread");
    // holder takes the mutex, says so and keeps it until the gate opens.
    code_.Function(u"holder");
    code_.Enter(u"holder");
    CallStatement(code_, u"lock", u"Wait");
    CallStatement(code_, u"ready", u"Set");
    CallStatement(code_, u"gate", u"Wait");
    CallStatement(code_, u"lock", u"Reset");
    code_.LoadInteger(77);
    code_.Return();
    // tryer tries the mutex for a while and gives back what the wait said.
    code_.Function(u"tryer");
    code_.Enter(u"tryer");
    CallOn(code_, u"lock", u"Wait", {30});
    code_.Return();
    ASSERT_EQ(Build(), nullptr);
    VQSObject* lock = Global(u"lock");
    VQSObject* gate = Global(u"gate");
    VQSThread* holder = ThreadNamed(u"holder");
    VQSThread* tryer = ThreadNamed(u"tryer");
    for (const char16_t* name : {u"lock", u"ready", u"gate"})
        InvokeInteger(context_, Global(name), u"Create");

    EXPECT_EQ(InvokeInteger(context_, gate, u"Wait", {30}), 4);  // an event nobody sets

    // Held by this (main) thread: another thread's wait times out.
    EXPECT_EQ(InvokeInteger(context_, lock, u"Wait"), 0);
    EXPECT_EQ(InvokeInteger(context_, tryer, u"BeginThread", {}, u"tryer"), 0);
    EXPECT_EQ(InvokeInteger(context_, tryer, u"GetThreadResult"), 4);
    EXPECT_EQ(InvokeInteger(context_, lock, u"Reset"), 0);

    // Held by a thread: this thread's wait times out, its release is ignored, and a result
    // asked for with a time-out is not there yet.
    EXPECT_EQ(InvokeInteger(context_, holder, u"BeginThread", {}, u"holder"), 0);
    EXPECT_EQ(InvokeInteger(context_, Global(u"ready"), u"Wait"), 0);
    EXPECT_EQ(InvokeInteger(context_, lock, u"Wait", {30}), 4);
    InvokeInteger(context_, lock, u"Reset");
    EXPECT_EQ(InvokeInteger(context_, lock, u"Value"), 1);
    EXPECT_TRUE(IsUnboundReference(Invoke(context_, holder, u"GetThreadResult", {30}).get()));

    InvokeInteger(context_, gate, u"Set");
    EXPECT_EQ(InvokeInteger(context_, holder, u"GetThreadResult"), 77);
    EXPECT_EQ(InvokeInteger(context_, lock, u"Wait", {0}), 0);  // free again
    EXPECT_EQ(InvokeInteger(context_, tryer, u"BeginThread", {}, u"tryer"), 0);
    EXPECT_EQ(InvokeInteger(context_, tryer, u"GetThreadResult"), 4);
    InvokeInteger(context_, lock, u"Reset");
}

// A context that goes (reset with release, or deleted) stops its child threads first and leaves
// them without a parent.
TEST_F(ThreadRunTest, ChildrenEndWithTheirContext) {
    for (const bool deleteIt : {false, true}) {
        VQSExecutionImage image;
        QSAssembler code(&image);
        image.GetDeclaredGlobals().AddVariable(u"count", new VQSInteger(0));
        WriteSpin(code);
        ASSERT_EQ(code.Finish(), nullptr);
        auto context = std::make_unique<VQSContext>();
        ASSERT_EQ(context->AttachImage(&image, true), nullptr);
        std::unique_ptr<VQSObject> object(context->CreateObject(kQSTypeObject, u"Thread", nullptr));
        auto* thread = static_cast<VQSThread*>(object.get());
        ASSERT_EQ(InvokeInteger(*context, thread, u"BeginThread", {}, u"spin"), 0);
        if (deleteIt) {
            context.reset();
        } else {
            context->Reset(true);
        }
        EXPECT_FALSE(thread->IsRunning()) << deleteIt;
        EXPECT_EQ(thread->GetParent(), nullptr) << deleteIt;
    }
}

// main gives a running thread to a Reference that owns it; when main returns, the Reference goes
// under the reference lock and takes the thread with it, which must not wait for ever for a
// thread that needs that lock to reach its end.
TEST_F(ThreadRunTest, AReferenceThatOwnsARunningThreadLetsItEnd) {
    DeclareGlobal(u"count", new VQSInteger(0));
    WriteSpin(code_);
    code_.Function(u"main");
    code_.Enter(u"main");
    code_.New(kStack, kReference, u"r");
    code_.LoadName(kStack, u"r");
    code_.LoadObject(u"Thread");
    code_.Store();
    code_.Free();
    code_.LoadName(kStack, u"r");
    code_.LoadString(u"spin");
    code_.Call(kCallMember, 2, u"BeginThread");
    code_.Return();
    ASSERT_EQ(Run(u"main"), nullptr);
    EXPECT_EQ(IntegerOf(Result()), 0);
}

// While it lives, every script thread that ends signals its end and takes a render context, which
// goes only with the thread's task record: the last thing its system thread gives up.
class EndWatch {
public:
    EndWatch() {
        watch = this;
        alive.store(0);
        SetRenderContextService(&kCountingService);
        VQSThread::SetEndHook(&OnEnd);
    }
    ~EndWatch() {
        VQSThread::SetEndHook(nullptr);
        SetRenderContextService(nullptr);
        watch = nullptr;
    }
    // Render contexts of threads whose system thread is not over yet.
    static int Unfinished() { return alive.load(); }

    platform::Event ended{false, false};

private:
    static void OnEnd() {
        GetTaskRenderContext();
        watch->ended.Set();
    }
    static VRenderContext* CreateContext() {
        alive.fetch_add(1);
        return reinterpret_cast<VRenderContext*>(&alive);
    }
    static void ReleaseContext(VRenderContext*) { alive.fetch_sub(1); }

    static inline EndWatch* watch = nullptr;
    static inline std::atomic<int> alive{0};
    static constexpr RenderContextService kCountingService = {&CreateContext, &ReleaseContext};
};

// leave: waits for the gate, removes its own Thread object from the array that holds it (the run
// ends after that instruction) and gives 5.
void WriteLeave(VQSExecutionImage& image, QSAssembler& code) {
    image.GetDeclaredGlobals().AddVariable(u"threads", new VQSArray);
    DeclareObject(image, u"gate", u"ThreadEvent");
    code.Function(u"leave");
    code.Enter(u"leave");
    CallStatement(code, u"gate", u"Wait");
    code.LoadName(kGlobal, u"threads");
    code.LoadInteger(0);
    code.Call(kCallMember, 2, u"Remove");
    code.Free();
    code.LoadInteger(5);
    code.Return();
}

// Each orphan's context stays until its system thread has ended: a later orphan frees those that
// have ended, and the parent that goes waits for the rest.
TEST_F(ThreadRunTest, AThreadThatDeletesItsOwnObjectEndsCleanly) {
    WriteLeave(image_, code_);
    ASSERT_EQ(code_.Finish(), nullptr);
    EndWatch watch;
    auto context = std::make_unique<VQSContext>();
    ASSERT_EQ(context->AttachImage(&image_, true), nullptr);
    InvokeInteger(*context, Global(u"gate"), u"Create", {1});
    auto* threads = static_cast<VQSArray*>(Global(u"threads"));
    for (int round = 0; round < 3; ++round) {
        VQSObject* thread = context->CreateObject(kQSTypeObject, u"Thread", nullptr);
        ASSERT_GE(threads->GetElements().Add(thread), 0);
        ASSERT_EQ(InvokeInteger(*context, thread, u"BeginThread", {}, u"leave"), 0);
        ASSERT_EQ(watch.ended.Wait(kForever), 0);
        EXPECT_EQ(threads->GetElements().GetCount(), 0) << round;
    }
    context.reset();
    EXPECT_EQ(EndWatch::Unfinished(), 0);
}

// An orphan that no parent waits for (it was let go while it ran) is waited for before the run
// time is released.
TEST_F(ThreadRunTest, AnOrphanWithoutParentIsWaitedForBeforeTheRunTimeGoes) {
    WriteLeave(image_, code_);
    ASSERT_EQ(Build(), nullptr);
    EndWatch watch;
    VQSObject* gate = Global(u"gate");
    InvokeInteger(context_, gate, u"Create");
    VQSObject* thread = context_.CreateObject(kQSTypeObject, u"Thread", nullptr);
    ASSERT_GE(static_cast<VQSArray*>(Global(u"threads"))->GetElements().Add(thread), 0);
    ASSERT_EQ(InvokeInteger(context_, thread, u"BeginThread", {}, u"leave"), 0);
    context_.RemoveThread(static_cast<VQSThread*>(thread));
    InvokeInteger(context_, gate, u"Set");
    ASSERT_EQ(watch.ended.Wait(kForever), 0);
    VQSThread::FreeAllOrphans();
    EXPECT_EQ(EndWatch::Unfinished(), 0);
}

}  // namespace
