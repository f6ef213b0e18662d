// The context outside the instructions: attaching an image, calls from native code, the run
// states and the pause protocol with other threads, waits, reset and the dump.
#include <string>
#include <thread>

#include "foundation/stream/file_object.h"
#include "foundation/stream/stream_buffer.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/sync.h"
#include "script/runtime/values/qs_global.h"
#include "script/runtime/values/qs_structure.h"
#include "tests/script/runtime/vm_test_support.h"
#include "tests/support/temp_directory.h"

using namespace vm_test;

namespace {

// Written by vqs_TestNested and read by the test after the run, because the export reports success
// to the outer run whatever the nested call did.
TZKError g_nestedError = nullptr;
std::int32_t g_nestedState = -1;

}  // namespace

// Runs the script function named by its argument from native code, nested in the running call,
// the way structure operators do: a negative return marker makes its Return come back here.
extern "C" __attribute__((visibility("default"))) TZKError vqs_TestNested(VQSContext* context,
                                                                          VQSElementArray* arguments) {
    VWideString name;
    if (TZKError error = VQSContext::GetArgString(&name, arguments, 0, nullptr)) return error;
    // The name must be that of a function in the attached image, since the entry is dereferenced
    // below.
    const std::int32_t* entry = context->GetImage()->FindFunction(name.GetText());
    // The nested run moves the instruction pointer, so the position in the calling code is kept
    // here and put back before returning. Without that the outer run would go on from wherever the
    // nested one ended.
    const std::int32_t resume = context->GetInstructionPointer();
    context->PushObject(new VQSInteger(-std::int64_t{resume}));
    g_nestedError = context->CallFunction(*entry, nullptr);
    // Taken straight after the nested call, before the outer loop can change the state again.
    g_nestedState = context->GetState();
    context->SetInstructionPointer(resume);
    return nullptr;
}

namespace {

// Adds a script that never ends and ways to watch its progress from the test's thread. A test that
// starts the loop in another thread must set kStopped before joining it, or the join would never
// return.
class ContextTest : public VMTest {
protected:
    // main counts the global "count" up for ever.
    void WriteCountingLoop() {
        // Declared before Build, because attaching copies the declared globals into the context's
        // own; the script counts in that copy.
        image_.GetDeclaredGlobals().AddVariable(u"count", new VQSInteger(0));
        const QSAssembler::Label loop = code_.NewLabel();
        code_.Function(u"main");
        code_.Enter(u"main");
        code_.Bind(loop);
        code_.LoadName(kGlobal, u"count");
        code_.LoadInteger(1);
        // Store(0) is +=, and the Free after it drops what the assignment leaves, so the stack
        // does not grow with each round.
        code_.Store(0);
        code_.Free();
        code_.Jump(loop);
    }
    // The count, read while the context is held.
    std::int64_t LockedCount() {
        // Lock and Unlock also work when the calling thread already holds the context, and Unlock
        // brings back the state that Lock found, so reading the count does not set a paused loop
        // going.
        EXPECT_EQ(context_.Lock(5000), VQSContext::kWaitSignalled);
        const std::int64_t count = IntegerOf(Global(u"count"));
        context_.Unlock();
        return count;
    }
    // Waits until the count passes the value (checked between pauses of the loop).
    void AwaitCountAbove(std::int64_t value) {
        while (LockedCount() <= value) platform::Sleep(1);
    }
};

TEST_F(ContextTest, LockHoldsARunningLoopAndUnlockResumesIt) {
    WriteCountingLoop();
    ASSERT_EQ(Build(), nullptr);
    // Starts as an error, so that a null after the join can only come from Call.
    TZKError runResult = MakeErrorCode(kErrorCodeGeneral);
    std::thread runner([&] { runResult = Call(u"main"); });
    while (context_.GetState() != VQSContext::kRunning) platform::Sleep(1);
    // The running state alone does not show that an instruction was executed; a count above 0
    // does.
    AwaitCountAbove(0);

    ASSERT_EQ(context_.Lock(5000), VQSContext::kWaitSignalled);
    EXPECT_EQ(context_.GetState(), VQSContext::kPaused);
    const std::int64_t held = IntegerOf(Global(u"count"));
    // Time enough for a loop that was not really held to raise the count.
    platform::Sleep(30);
    EXPECT_EQ(IntegerOf(Global(u"count")), held);
    // A nested lock by the same thread; only the last unlock resumes.
    ASSERT_EQ(context_.Lock(5000), VQSContext::kWaitSignalled);
    context_.Unlock();
    EXPECT_EQ(context_.GetState(), VQSContext::kPaused);
    context_.Unlock();
    EXPECT_EQ(context_.GetState(), VQSContext::kRunning);
    // Passing the held value proves that the loop went on from where it was, not merely that the
    // state reads kRunning.
    AwaitCountAbove(held);

    // A stop from another thread is an ordinary end of the run: Call returns null, not an error.
    context_.SetState(VQSContext::kStopped);
    runner.join();
    EXPECT_EQ(runResult, nullptr);
    EXPECT_EQ(context_.GetState(), VQSContext::kStopped);
    EXPECT_EQ(context_.Lock(10), VQSContext::kWaitFailed);  // not running: nothing taken
}

// A loop that was suspended when it was locked stays suspended after the unlock.
TEST_F(ContextTest, UnlockRestoresTheStateTheLockFound) {
    WriteCountingLoop();
    ASSERT_EQ(Build(), nullptr);
    // Run is called directly here, because the loop has to begin in the paused state; the entry
    // point must therefore be set by hand.
    context_.SetInstructionPointer(*image_.FindFunction(u"main"));
    std::thread runner([&] { context_.Run(VQSContext::kPaused); });
    while (context_.GetState() != VQSContext::kPaused) platform::Sleep(1);
    ASSERT_EQ(context_.WaitForPause(5000), VQSContext::kWaitSignalled);

    ASSERT_EQ(context_.Lock(5000), VQSContext::kWaitSignalled);
    context_.Unlock();
    EXPECT_EQ(context_.GetState(), VQSContext::kPaused);
    // Still 0, so neither the lock nor its unlock let the loop reach its first addition.
    // LockedCount locks and unlocks once more, which is why the state is checked again after it.
    EXPECT_EQ(LockedCount(), 0);
    EXPECT_EQ(context_.GetState(), VQSContext::kPaused);

    // Only this explicit change sets the loop going.
    context_.SetState(VQSContext::kRunning);
    AwaitCountAbove(0);
    context_.SetState(VQSContext::kStopped);
    runner.join();
}

// Inside a long System sleep the loop reaches no instruction boundary: a lock times out and
// restores the state; a break then ends the sleep although the context was not stopped.
TEST_F(ContextTest, LockTimesOutWhileTheLoopWaitsAndABreakEndsTheWait) {
    code_.Function(u"main");
    code_.Enter(u"main");
    code_.LoadInteger(600000);
    code_.Call(kCallGlobal, 1, u"Sleep");
    // The 7 is added to what Sleep returns. A result of 7 shows both that Sleep gave 0 and that
    // the script continued after the break.
    code_.LoadInteger(7);
    code_.Binary(0);
    code_.Return();
    ASSERT_EQ(Build(), nullptr);
    TZKError runResult = MakeErrorCode(kErrorCodeGeneral);
    std::thread runner([&] { runResult = Call(u"main"); });
    while (context_.GetState() != VQSContext::kRunning) platform::Sleep(1);
    // A lock can still succeed while the runner has not reached Sleep, so each success is undone
    // and the lock tried again. The first timeout shows that the loop is inside the wait.
    std::int32_t locked = VQSContext::kWaitSignalled;
    while ((locked = context_.Lock(20)) == VQSContext::kWaitSignalled) context_.Unlock();
    EXPECT_EQ(locked, VQSContext::kWaitTimeout);
    // A lock that timed out holds nothing, so there is no Unlock to match it.
    EXPECT_EQ(context_.GetState(), VQSContext::kRunning);

    context_.SetBreak();
    runner.join();
    // Cleared only after the join: clearing it earlier could take the break away before the
    // sleeping thread has noticed it.
    context_.ResetBreak();
    EXPECT_EQ(runResult, nullptr);
    EXPECT_EQ(IntegerOf(Result()), 7);
}

// The check is that the join returns at all soon: without the stop reaching the sleep it would
// block for the whole 600000.
TEST_F(ContextTest, StoppingTheContextEndsALongSleep) {
    code_.Function(u"main");
    code_.Enter(u"main");
    code_.LoadInteger(600000);
    code_.Call(kCallGlobal, 1, u"Sleep");
    code_.Return();
    ASSERT_EQ(Build(), nullptr);
    std::thread runner([&] { Call(u"main"); });
    while (context_.GetState() != VQSContext::kRunning) platform::Sleep(1);
    // Gives the runner time to get from the running state into Sleep.
    platform::Sleep(20);
    context_.SetState(VQSContext::kStopped);
    runner.join();
    EXPECT_EQ(context_.GetState(), VQSContext::kStopped);
}

TEST_F(ContextTest, WaitForObjectReportsWhatWasSignalled) {
    // The break cases depend on an attached image; a context that has been reset with release
    // treats a wait for the break as a plain sleep.
    context_.AttachImage(&image_, false);
    platform::Event handle(true, false);
    struct Case {
        bool handleSet;
        bool breakSet;
        bool withHandle;
        std::uint32_t flags;
        std::int32_t expected;
    };
    const Case cases[] = {
        {false, false, false, 0, VQSContext::kWaitTimeout},  // nothing to wait for: a plain sleep
        {false, true, false, 0, VQSContext::kWaitTimeout},   // the break counts only with flag 1
        {false, true, false, 1, VQSContext::kWaitBreak},
        {true, true, true, 1, VQSContext::kWaitSignalled},  // the handle comes first
        {false, true, true, 1, VQSContext::kWaitBreak},
        {false, false, true, 1, VQSContext::kWaitTimeout},
        {true, false, true, 0, VQSContext::kWaitSignalled},
    };
    for (const Case& c : cases) {
        // Both signals are set or cleared for each case, so nothing is carried over from the one
        // before.
        c.handleSet ? handle.Set() : handle.Reset();
        c.breakSet ? context_.SetBreak() : context_.ResetBreak();
        EXPECT_EQ(context_.WaitForObject(c.withHandle ? &handle : nullptr, 20, c.flags), c.expected)
            << c.handleSet << c.breakSet << c.withHandle << c.flags;
    }
}

TEST_F(ContextTest, NestedRunsComeBackToTheRunningState) {
    struct Case {
        const char16_t* inner;
        std::int64_t result;
        std::int32_t nestedState;
        const char* nestedMessage;
    };
    // TestNested pushes no result of its own, so main returns what the nested function left: 5
    // from five, and twice(4) = 8 from tail. After broken there is no Integer to return, which
    // shows as INT64_MIN.
    const Case cases[] = {
        {u"five", 5, VQSContext::kRunning, nullptr},
        // A tail call from a function entered from native code returns there, not to its marker.
        {u"tail", 8, VQSContext::kRunning, nullptr},
        {u"broken", INT64_MIN, VQSContext::kStopped, "不正な命令コードです。"},
    };
    for (const Case& c : cases) {
        CaseProgram program;
        QSAssembler& code = program.code;
        code.LoadString(c.inner);
        code.Call(kCallGlobal, 1, u"TestNested");
        code.Return();
        code.Function(u"five");
        code.Enter(u"five");
        code.LoadInteger(5);
        code.Return();
        code.Function(u"tail");
        code.Enter(u"tail");
        code.LoadInteger(4);
        code.Call(kCallGlobal, 1, u"twice");
        code.Return(kReturnTail);
        WriteTwice(code);
        code.Function(u"broken");
        code.Enter(u"broken");
        // An instruction code that the machine rejects, so the nested run fails at its first step
        // after Enter.
        code.Byte(0x0F);
        // A value that no case expects, so a state left from the previous case cannot pass for
        // this one if TestNested is never reached.
        g_nestedState = -1;
        // The outer run reports no error even for broken; the failure is visible only in
        // g_nestedError and g_nestedState.
        EXPECT_EQ(program.Run(), nullptr);
        VQSContext& context = program.context;
        EXPECT_EQ(g_nestedState, c.nestedState) << Narrow(c.inner);
        EXPECT_EQ(Message(g_nestedError), c.nestedMessage != nullptr ? c.nestedMessage : "<null>");
        EXPECT_EQ(IntegerOf(context.GetResult()), c.result) << Narrow(c.inner);
        EXPECT_EQ(context.GetState(), VQSContext::kStopped);
    }
}

TEST_F(ContextTest, CallFunctionPassesReferencesAndCopies) {
    // bump(r, n): r += 1; n += 1; returns nothing.
    code_.Function(u"bump");
    code_.Enter(u"bump", {{kReference, u"r"}, {kInteger, u"n"}});
    code_.LoadName(kStack, u"r");
    code_.LoadInteger(1);
    code_.Store(0);
    code_.LoadName(kStack, u"n");
    code_.LoadInteger(1);
    code_.Store(0);
    code_.Return(kReturnNothing);
    VQSInteger shared(1);
    VQSReference reference;
    reference.LinkTarget(&shared, &context_);
    VQSInteger copied(1);
    // The kind of the parameter decides: r leads to shared, which goes from 1 to 2, while n is the
    // function's own copy and leaves copied at 1.
    ASSERT_EQ(Run(u"bump", {&reference, &copied}), nullptr);
    EXPECT_EQ(shared.GetValue(), 2);
    EXPECT_EQ(copied.GetValue(), 1);
    // kReturnNothing gives a null result, not an Integer 0.
    EXPECT_EQ(Result(), nullptr);
    // The link is undone through the context that made it, while shared still exists.
    reference.LinkTarget(nullptr, &context_);
}

// Checks what attaching an image does, with a global that records which initialisers ran and in
// what order, and a Point type whose constructor sets x to 40.
class AttachTest : public ContextTest {
protected:
    void SetUp() override {
        image_.GetDeclaredGlobals().AddVariable(u"trace", new VQSInteger(0));
        WritePointConstructor(code_, 40);
    }
    // An initialiser: trace = trace * 10 + digit.
    void AddInitializer(std::int32_t digit, bool broken = false) {
        // The list holds code positions stored as pointers. The position is taken before Enter is
        // written, so that the entry includes the Enter.
        image_.GetInitializers().Add(
            reinterpret_cast<void*>(static_cast<std::intptr_t>(code_.GetPosition())));
        code_.Enter(u"init");
        // Placed ahead of the assignment, so a broken initialiser leaves trace unchanged.
        if (broken) code_.Byte(0x0F);
        // The first load is the target of the Store at the end, the second the operand. With trace
        // 1 and digit 2 it becomes 1 * 10 + 2 = 12; the opposite order would give 21.
        code_.LoadName(kGlobal, u"trace");
        code_.LoadName(kGlobal, u"trace");
        code_.LoadInteger(10);
        code_.Binary(2);
        code_.LoadInteger(digit);
        code_.Binary(0);
        code_.Store();
        code_.Return(kReturnNothing);
    }
    std::int64_t MemberX(VQSObject* object) {
        auto* structure =
            static_cast<VQSStructure*>(VQSObject::GetRealObject(object)->DynamicCast("VQSStructure"));
        // INT64_MIN stands for "not a structure", so a wrong object fails the comparison with 40
        // and null is not dereferenced.
        return structure != nullptr ? IntegerOf(structure->FindValue(u"x")) : INT64_MIN;
    }
};

TEST_F(AttachTest, MakesGlobalsAndDataObjectsAndRunsInitializersInOrder) {
    image_.GetDeclaredGlobals().AddVariable(u"r", new VQSReference);
    image_.GetDeclaredGlobals().AddVariable(u"q", new VQSStructure(u"Point"));
    image_.GetDataObjects().AddVariable(u"pt", new VQSStructure(u"Point"));
    AddInitializer(1);
    AddInitializer(2);
    ASSERT_EQ(Build(), nullptr);
    EXPECT_EQ(IntegerOf(Global(u"trace")), 12);
    // SetUp adds trace first, so it is element 0 of the declared globals. The initialisers changed
    // the context's copy, not the declaration.
    EXPECT_NE(Global(u"trace"), image_.GetDeclaredGlobals().GetElements().GetAt(0));  // a copy
    ASSERT_NE(Global(u"r"), nullptr);
    EXPECT_TRUE(static_cast<VQSReference*>(Global(u"r"))->IsVariable());
    EXPECT_EQ(MemberX(Global(u"q")), 40);
    // Unlike the globals, the data object is constructed in place: the image's own object has x
    // set.
    EXPECT_EQ(MemberX(image_.GetDataObjects().GetElements().GetAt(0)), 40);
    EXPECT_EQ(context_.GetState(), VQSContext::kStopped);
}

TEST_F(AttachTest, StopsAtTheFirstFailingInitializer) {
    AddInitializer(1);
    AddInitializer(2, true);
    AddInitializer(3);
    EXPECT_EQ(Message(Build()), "不正な命令コードです。");
    // The third initialiser did not run, or trace would be 1 * 10 + 3 = 13.
    EXPECT_EQ(IntegerOf(Global(u"trace")), 1);
}

TEST_F(AttachTest, ResetWithReleaseEmptiesTheImagesSpaces) {
    image_.GetDataObjects().AddVariable(u"pt", new VQSStructure(u"Point"));
    ASSERT_EQ(Build(), nullptr);
    // A namespace and a value such as an interrupted run may leave behind; both kinds of reset
    // have to cope with them.
    context_.GetStack().PushNamespace(u"left over");
    context_.GetStack().Push(new VQSInteger(1));
    context_.Reset(false);
    EXPECT_EQ(context_.GetStack().GetHeight(), 0);
    // The one global is trace from SetUp: a reset without release clears the stack but keeps the
    // image's variables.
    EXPECT_EQ(image_.GetGlobalVariables().GetCount(), 1);
    context_.Reset(true);
    EXPECT_EQ(image_.GetGlobalVariables().GetCount(), 0);
    EXPECT_EQ(image_.GetDataObjects().GetCount(), 0);
    // Without the break event a wait for it is a plain sleep.
    context_.SetBreak();
    // The break is set and flag 1 asks for it, which on an attached context gives kWaitBreak.
    EXPECT_EQ(context_.WaitForObject(nullptr, 0, 1), VQSContext::kWaitTimeout);
}

TEST_F(ContextTest, DumpListsStackGlobalAndDataSections) {
    image_.GetDeclaredGlobals().AddVariable(u"g", new VQSInteger(5));
    image_.GetDataObjects().AddVariable(u"d", new VQSInteger(7));
    ASSERT_EQ(Build(), nullptr);
    VStreamBuffer queue;
    context_.DumpContext(&queue);
    // The string gets its full size first, because Read fills it in place.
    std::string text(queue.GetLength(), '\0');
    queue.Read(text.data(), queue.GetLength());
    // The text is compared whole, which fixes the order of the sections, the heading of an empty
    // one and the mixed line ends: a bare \n around section names, \r\n after counts and entries.
    EXPECT_EQ(text,
              "\n[stack]\n要素数 = 0\r\n"
              "\n[global]\n要素数 = 1\r\n\t[0] \"g\" = Integer : 5\r\n"
              "\n[data]\n要素数 = 1\r\n\t[0] \"d\" = Integer : 7\r\n");
}

TEST_F(ContextTest, FilesOpenWithoutAnEnvironmentAsDiskFiles) {
    TempDirectory directory;
    directory.WriteFile("present.txt", "abc");
    const std::u16string present = platform::Utf8ToWide(directory.Join("present.txt"));
    const std::u16string missing = platform::Utf8ToWide(directory.Join("missing.txt"));
    // No image is attached here. The caller owns the file object it gets and deletes it; a missing
    // file gives null.
    TZKFileObject* file = context_.OpenFile(present.c_str(), 0x02);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetLength(), 3u);
    delete file;
    EXPECT_EQ(context_.OpenFile(missing.c_str(), 0x02), nullptr);
}

}  // namespace
