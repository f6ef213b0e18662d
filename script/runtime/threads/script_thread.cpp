#include "script/runtime/threads/script_thread.h"

#include <atomic>

#include "foundation/text/narrow_string.h"
#include "foundation/stream/stream_buffer.h"
#include "foundation/core/text_compare.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "script/runtime/vm/builtin_classes.h"
#include "script/runtime/image/execution_image.h"
#include "script/runtime/values/qs_container_dump.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_member_table.h"
#include "script/runtime/values/qs_record_io.h"
#include "script/runtime/values/qs_reference.h"
#include "script/runtime/values/qs_result_values.h"
#include "script/runtime/values/qs_string.h"
#include "script/runtime/values/qurello_script.h"
#include "script/runtime/threads/thread_context.h"
#include "script/runtime/threads/thread_event.h"
#include "script/runtime/vm/child_threads.h"

namespace {

constexpr const char* kUndefinedMemberName = "定義されていない Thread のメンバ関数への参照です";
constexpr const char* kUndefinedMemberCall = "定義されていない Thread のメンバ関数を呼び出しています";
constexpr const char* kObjectLoadFailed = "オブジェクトの読み込みに失敗しました。";
constexpr std::uint32_t kForever = platform::kInfinite;

std::atomic<VQSThread::EndHook> endHook{nullptr};
// Orphaned threads (their Thread objects deleted by their own scripts), newest first, under the
// global lock. An orphan's context stays for the thread's last steps; whoever takes it out of the
// list waits for the system thread to end and frees it.
VQSThreadContext* firstOrphan = nullptr;

// Takes the orphans that the test picks out of the list; linked through their own records.
template <typename Test>
VQSThreadContext* TakeOrphans(Test picks) {
    VQSThreadContext* taken = nullptr;
    VQSThreadContext** link = &firstOrphan;
    while (VQSThreadContext* orphan = *link) {
        if (!picks(orphan)) {
            link = &orphan->orphan.next;
            continue;
        }
        *link = orphan->orphan.next;
        orphan->orphan.next = taken;
        taken = orphan;
    }
    return taken;
}

bool HasEnded(const VQSThreadContext* orphan) {
    return orphan->orphan.thread->Ended()->Wait(0) == 0;
}

// Tells the waiting parent, if any, that the thread has ended.
void LeaveStopGate(VQSThreadContext* context) {
    VQSThreadContext::StopGate* gate = context->stopGate;
    if (gate != nullptr && --gate->count == 0) gate->done.Set();
    context->stopGate = nullptr;
}

// The parent stops its threads and then waits at the gate for each that runs.
void StopAtGate(VQSThreadContext* context, VQSThreadContext::StopGate* gate) {
    context->RequestStop();
    context->stopGate = gate;
    ++gate->count;
}

// Copies of arguments for another context: a Reference is bound anew to the same target, any
// other value is duplicated. Null when memory runs out.
VQSObject* CopyArgument(VQSObject* argument) {
    if (argument->GetTypeTag() != kQSTypeReference) return argument->Duplicate();
    auto* copy = new VQSReference;
    if (copy != nullptr) copy->LinkTarget(static_cast<VQSReference*>(argument)->GetTarget(), nullptr);
    return copy;
}

// Waits for the event while letting go of the script locks that the caller holds.
int WaitReleasingLocks(platform::Event* event, std::uint32_t timeoutMs) {
    const VQSHeldLocks held = VQurelloScript::LeaveHeldLocks();
    const int result = event->Wait(timeoutMs);
    VQurelloScript::ReenterHeldLocks(held);
    return result;
}

// Waits, without the script locks, for the end of each taken orphan's system thread, then frees
// its context.
void FreeOrphans(VQSThreadContext* orphans) {
    while (orphans != nullptr) {
        VQSThreadContext* next = orphans->orphan.next;
        WaitReleasingLocks(orphans->orphan.thread->Ended(), kForever);
        delete orphans;
        orphans = next;
    }
}

// What the machine does with a context's children, installed by every new thread (a context
// without threads never needs it).
constexpr VQSChildThreadHooks kChildThreadHooks = {
    &VQSThread::StopChildren,   &VQSThread::SuspendChildren,       &VQSThread::WaitForPausedChildren,
    &VQSThread::ResumeChildren, &VQSThread::RestartLoadedChildren,
};

}  // namespace

VQSThread::VQSThread(VQSContext* parent) : context_(new VQSThreadContext) {
    InstallChildThreadHooks(&kChildThreadHooks);
    if (context_ == nullptr) return;
    context_->AttachImage(nullptr, false);
    if (parent != nullptr) AttachContext(parent);
}

// The script locks are let go for the whole destructor: the thread may need them to end, and
// the global lock is never taken while the reference lock is held (a Thread is also deleted by
// the reference that owns it, under the reference lock).
VQSThread::~VQSThread() {
    if (context_ == nullptr) return;
    const VQSHeldLocks held = VQurelloScript::LeaveHeldLocks();
    // The script deletes its own Thread object: the run ends after the current instruction, and
    // the context stays with the thread as an orphan until its system thread has ended.
    const bool orphaning = IsCurrentThread();
    if (orphaning) {
        context_->RequestStop();
        context_->orphaned = true;
        VQurelloScript::SetCurrentContext(nullptr, context_);
    } else {
        // Also a thread stopped by its parent may still be in its last steps.
        if (IsRunning()) context_->RequestStop();
        if (platform::Thread* thread = GetThread()) thread->Ended()->Wait(kForever);
    }
    VQSThreadContext* ended = nullptr;
    {
        VQSGlobalLock lock;
        if (orphaning) {
            // The parent waits for the orphan as it goes, since the thread runs on its image.
            context_->orphan.thread = TakeThread();
            context_->orphan.parent = parent_;
            context_->orphan.next = firstOrphan;
            firstOrphan = context_;
            // Orphans that have ended go now: a script that keeps leaving orphans keeps few.
            ended = TakeOrphans(&HasEnded);
        }
        if (parent_ != nullptr) parent_->RemoveThread(this);
    }
    FreeOrphans(ended);
    if (!orphaning) delete context_;
    context_ = nullptr;
    VQurelloScript::ReenterHeldLocks(held);
}

const char16_t* VQSThread::GetTypeName() const {
    return u"Thread";
}

VQSObject* VQSThread::QueryType(const char16_t* name) {
    if (name != nullptr && CompareWideTextNoCase(name, u"Thread") == 0) return this;
    return VQSObject::QueryType(name);
}

VQSThread* VQSThread::Create(VQSContext* parent) {
    auto* thread = new VQSThread(parent);
    if (thread != nullptr && thread->context_ == nullptr) {
        delete thread;
        return nullptr;
    }
    return thread;
}

VQSObject* VQSThread::Duplicate() {
    return Create(nullptr);
}

TZKError VQSThread::Assign(VQSValueServices*, VQSObject*) {
    return "定義されていない Thread への代入です";
}

TZKError VQSThread::UnaryOperate(VQSValueServices*, std::int32_t) {
    return "定義されていない Thread の単項演算子です";
}

TZKError VQSThread::BinaryOperate(VQSValueServices*, std::int32_t, VQSObject*) {
    return "定義されていない Thread の演算子です";
}

TZKError VQSThread::Compare(VQSValueServices*, std::int32_t*, std::int32_t, VQSObject*) {
    return "定義されていない Thread の比較です";
}

TZKError VQSThread::GetElementIndex(std::int32_t* index, VQSObject* indexObject) {
    const std::int32_t type = indexObject != nullptr ? indexObject->GetTypeTag() : kQSTypeObject;
    if (type == kQSTypeInteger) {
        *index = static_cast<std::int32_t>(static_cast<VQSInteger*>(indexObject)->GetValue());
        return nullptr;
    }
    if (type == kQSTypeString &&
        CompareWideText(static_cast<VQSString*>(indexObject)->GetText().GetText(), u"stack") == 0) {
        *index = 0;
        return nullptr;
    }
    return "定義されていないメンバへの参照です";
}

VQSObject* VQSThread::GetElementAt(std::int32_t index) {
    return index == 0 ? &context_->GetStack() : nullptr;
}

VQSObject* VQSThread::SetElementAt(std::int32_t, VQSObject*) {
    return nullptr;
}

TZKError VQSThread::GetMemberFunctionIndex(VQSValueServices*, std::int32_t* number, const char16_t* name) {
    return FindMemberFunction(VQurelloScript::GetMemberTable(kQSMembersThread), number, name,
                              kUndefinedMemberName);
}

TZKError VQSThread::CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                       VQSElementArray* arguments) {
    static constexpr VQSMemberHandler<VQSThread, VQSContext> kHandlers[] = {
        &VQSThread::MemberBeginThread,
        &VQSThread::MemberIsThreadRunning,
        &VQSThread::MemberGetThreadResult,
        &VQSThread::MemberSetExceptionHandler,
    };
    return CallMemberHandler(this, kHandlers, VQSContext::Of(context), number, arguments,
                             kUndefinedMemberCall);
}

// A thread that runs and is not held would change its stack under the walk: then nothing is
// linked (a saved context suspends its threads first, and Save holds any other).
std::int32_t VQSThread::LinkElements() {
    if (IsRunning() && context_->GetSuspendCount() == 0) return 0;
    LinkStack();
    return 0;
}

void VQSThread::LinkStack() {
    VQSStack& stack = context_->GetStack();
    VQSArray& arguments = context_->GetArgumentArray();
    stack.SetContainer(this, 0);
    arguments.SetContainer(this, 1);
    stack.LinkElements();
    arguments.LinkElements();
}

void VQSThread::ReleaseReference(VQSValueServices* context) {
    if (IsRunning()) {
        if (IsCurrentThread()) {
            // The values are in use by the instruction that runs: the run ends after it and the
            // thread clears its own context.
            context_->RequestStop();
            return;
        }
        StopThread(kForever);
    }
    context_->GetStack().ReleaseReference(context);
    context_->GetArgumentArray().ReleaseReference(context);
}

TZKError VQSThread::CommitAllReference(VQSValueServices* context) {
    TZKError error = context_->GetStack().CommitAllReference(context);
    const TZKError argumentError = context_->GetArgumentArray().CommitAllReference(context);
    if (error == nullptr) error = argumentError;
    context_->ResetBreak();
    context_->SetState(loadedHeader_[0]);
    return error;
}

// The record: state, instruction pointer, suspension count, the handler's name, the result's
// value record, the stack and the arguments. A thread that has left its run for good has nothing
// to continue: it is written stopped, with an empty stack and no arguments.
// A thread that runs without being held (it lies outside the tree of the context that saves,
// say a sibling in the shared globals) is held while its record is written; it is saved as a
// thread that was running.
TZKError VQSThread::Save(TZKFileObject* file, VQSValueServices* context) {
    const bool hold = IsRunning() && context_->GetSuspendCount() == 0 && !IsCurrentThread();
    if (hold) SuspendThread(kForever);
    LinkStack();
    const TZKError error = WriteRecord(file, VQSContext::Of(context));
    if (hold) ResumeThread();
    return error;
}

TZKError VQSThread::WriteRecord(TZKFileObject* file, VQSContext* context) {
    constexpr const char* kSaveFailed = "オブジェクトの保存に失敗しました。";
    std::int32_t state = VQSContext::kStopped;
    const VQSThreadContext::Phase phase = context_->GetPhaseAndState(&state);
    const bool ending = phase == VQSThreadContext::kEnding;
    // A thread that has not reached its loop yet runs as soon as it does.
    if (phase == VQSThreadContext::kStarting) state = VQSContext::kRunning;
    if (ending) state = VQSContext::kStopped;
    VWideString handler;
    {
        VQSGlobalLock lock;
        handler.Assign(exceptionHandler_);
    }
    const bool written =
        WriteRecordInt32(file, state) && WriteRecordInt32(file, context_->GetInstructionPointer()) &&
        WriteRecordInt32(file, context_->GetSuspendCount()) && WriteRecordText(file, handler);
    if (!written) return kSaveFailed;
    if (TZKError error = context->SaveObject(file, context_->GetResult())) return error;
    if (ending) {
        VQSStack stack;
        VQSArray arguments;
        if (TZKError error = stack.Save(file, context)) return error;
        return arguments.Save(file, context);
    }
    if (TZKError error = context_->GetStack().Save(file, context)) return error;
    return context_->GetArgumentArray().Save(file, context);
}

TZKError VQSThread::Load(TZKFileObject* file, VQSValueServices* context) {
    const TZKError kDamaged = MakeErrorCode(kErrorCodeGeneral);
    if (IsRunning()) return kObjectLoadFailed;
    std::int32_t header[4];
    for (std::int32_t& field : header) {
        if (!ReadRecordInt32(file, &field)) return kDamaged;
    }
    // A state outside the three or a negative count would leave the thread in no state that
    // its suspension and resumption know.
    if (header[0] < VQSContext::kStopped || header[0] > VQSContext::kPaused || header[2] < 0) return kDamaged;
    VWideString handler;
    if (!ReadRecordUnits(file, header[3], &handler)) return kDamaged;
    for (std::int32_t i = 0; i < 4; ++i) loadedHeader_[i] = header[i];
    context_->SetInstructionPointer(header[1]);
    context_->SetSuspendCount(header[2]);
    {
        VQSGlobalLock lock;
        exceptionHandler_.Assign(handler);
    }
    context->FreeObject(context_->TakeResult());
    VQSObject* result = nullptr;
    if (TZKError error = context->LoadObject(file, &result)) return error;
    context_->SetResult(result);
    if (TZKError error = context_->GetStack().Load(file, context)) return error;
    return context_->GetArgumentArray().Load(file, context);
}

std::int32_t VQSThread::DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices* context) {
    if (!IsRunning()) {
        WriteDumpText(buffer, VString("停止"));
        return 0;
    }
    WriteDumpText(buffer, VString("実行中"));
    // The stack of a run that goes on is not walked: it changes under the walk.
    if (context_->GetSuspendCount() == 0) return 0;
    VString line = VString("\t").Repeat(depth > 0 ? depth : 0);
    line.AppendText("\tstack ");
    WriteDumpText(buffer, line);
    return context_->GetStack().DumpObject(buffer, depth + 2, context);
}

void VQSThread::AttachContext(VQSContext* context) {
    context->AddThread(this);
    context_->SetEnvironment(context->GetEnvironment());
    context_->AttachImage(context->GetImage(), false);
}

std::int32_t VQSThread::StartThread(std::int32_t address, const VQSObjectList* arguments) {
    if (IsRunning()) return kNotStarted;
    CloseThread();
    context_->SetInstructionPointer(address);
    context_->GetStack().RemoveAll();
    context_->GetArgumentArray().RemoveAllElements();
    for (std::int32_t i = 0; arguments != nullptr && i < arguments->GetCount(); ++i) {
        VQSObject* argument = arguments->GetAt(i);
        if (argument == nullptr) continue;
        VQSObject* copy = CopyArgument(argument);
        if (copy == nullptr || context_->GetArguments()->Add(copy) < 0) {
            delete copy;
            return kNotStarted;
        }
    }
    // A stop of an earlier run left the break event set; the new run's waits must not see it.
    context_->ResetBreak();
    {
        VQSGlobalLock lock;
        context_->running.store(true);
    }
    return Launch() ? kDone : kNotStarted;
}

bool VQSThread::Launch() {
    context_->BeginStarting();
    if (Begin(0, 0) != 0) {
        VQSGlobalLock lock;
        context_->running.store(false);
        context_->SetPhase(VQSThreadContext::kIdle);
        return false;
    }
    context_->LetStart();
    return true;
}

std::int32_t VQSThread::StopThread(std::uint32_t timeoutMs) {
    if (GetThread() == nullptr) return kDone;
    context_->RequestStop();
    if (IsCurrentThread()) return kOnItself;
    if (!WaitForEnd(timeoutMs)) return kTimedOut;
    CloseThread();
    return kDone;
}

std::int32_t VQSThread::SuspendThread(std::uint32_t timeoutMs) {
    if (context_->Suspend() != 0) return kDone;
    if (IsCurrentThread()) return kOnItself;
    context_->SetBreak();
    // Out of its loop the thread does nothing to its context, and it pauses as it enters.
    if (context_->GetPhase() == VQSThreadContext::kInRun) {
        const VQSHeldLocks held = VQurelloScript::LeaveHeldLocks();
        const std::int32_t result = context_->WaitForPause(timeoutMs);
        VQurelloScript::ReenterHeldLocks(held);
        if (result != VQSContext::kWaitSignalled) return kTimedOut;
    }
    context_->ResetBreak();
    return kDone;
}

std::int32_t VQSThread::ResumeThread() {
    if (context_->GetSuspendCount() == 0) return kDone;
    if (context_->Resume() != 0) return kDone;
    return IsCurrentThread() ? kOnItself : kDone;
}

void VQSThread::RequestSuspend() {
    if (context_->Suspend() == 0) context_->SetBreak();
}

void VQSThread::PrepareSave(VQSContext*) {
    if (IsRunning()) RequestSuspend();
    SuspendChildren(context_);
}

void VQSThread::FinishSave(VQSContext*) {
    ResumeChildren(context_);
    if (IsRunning()) ResumeThread();
}

void VQSThread::PrepareLoad(VQSContext* context) {
    PrepareSave(context);
}

// A loaded thread that was in its run when saved (a count from the save's own suspension and a
// state that is not stopped) is started again where it was; it begins paused and the resumption
// lets it go on.
void VQSThread::FinishLoad(VQSContext*) {
    ResumeChildren(context_);
    if (context_->GetSuspendCount() == 0) return;
    if (!IsRunning()) {
        if (context_->GetState() == VQSContext::kStopped) {
            context_->SetSuspendCount(0);
            return;
        }
        CloseThread();
        context_->running.store(true);
        if (!Launch()) {
            context_->SetSuspendCount(0);
            return;
        }
    }
    ResumeThread();
}

bool VQSThread::IsRunning() const {
    return context_->running.load();
}

VQSContext& VQSThread::GetThreadContext() {
    return *context_;
}

bool VQSThread::IsCurrentThread() const {
    return VQurelloScript::GetCurrentThread() == this;
}

bool VQSThread::WaitForEnd(std::uint32_t timeoutMs) {
    platform::Thread* thread = GetThread();
    if (thread == nullptr) return true;
    return WaitReleasingLocks(thread->Ended(), timeoutMs) == 0;
}

std::uint32_t VQSThread::Run() {
    VQSThreadContext* context = context_;
    // The starter still works on this object until Begin has returned there.
    context->WaitForStart();
    VQurelloScript::SetCurrentContext(this, context);
    const TZKError message = context->Run(VQSContext::kRunning);
    // The message may live in the context's error text, which the handler's run replaces.
    const VString text(message != nullptr ? GetErrorMessage(message) : "");
    context->WaitWhileSuspended();
    if (message != nullptr && !context->orphaned && !context->IsStopRequested()) {
        CallExceptionHandler(context, text);
    }
    // From here on this object may be gone: only the context is used.
    if (message != nullptr) {
        VString output("スレッドで例外が発生しました；\n");
        output.Append(text);
        output.AppendText("\n\n");
        platform::DebugOutput(output.GetText());
    }
    EndRun(context);
    return 0;
}

bool VQSThread::CallExceptionHandler(VQSThreadContext* context, const VString& message) {
    VWideString handler;
    {
        VQSGlobalLock lock;
        handler.Assign(exceptionHandler_);
    }
    VQSExecutionImage* image = context->GetImage();
    const std::int32_t* entry =
        handler.GetLength() > 0 && image != nullptr ? image->FindFunction(handler.GetText()) : nullptr;
    if (entry == nullptr) return true;
    auto* text = new VQSString;
    if (text == nullptr) return true;
    text->GetText().AssignNarrowText(message.GetText());
    VQSObjectList arguments;
    arguments.Add(text);
    context->CallFunction(*entry, &arguments);
    delete text;
    context->WaitWhileSuspended();
    return !context->orphaned;
}

void VQSThread::EndRun(VQSThreadContext* context) {
    context->SetSuspendCount(0);
    context->Reset(false);
    if (const EndHook hook = endHook.load()) hook();
    // An orphan's own threads run on its context, which goes once this thread has ended.
    if (context->orphaned) StopChildren(context);
    VQSGlobalLock lock;
    context->SetPhase(VQSThreadContext::kIdle);
    context->running.store(false);
    LeaveStopGate(context);
}

void VQSThread::StopChildren(VQSContext* parent) {
    VQSThreadContext::StopGate gate;
    bool atGate;
    VQSThreadContext* orphans;
    {
        VQSGlobalLock lock;
        while (VQSThread* child = parent->GetFirstThread()) {
            parent->RemoveThread(child);
            if (child->context_->running.load()) StopAtGate(child->context_, &gate);
        }
        atGate = gate.count > 0;
        orphans =
            TakeOrphans([parent](const VQSThreadContext* orphan) { return orphan->orphan.parent == parent; });
    }
    if (atGate) WaitReleasingLocks(&gate.done, kForever);
    FreeOrphans(orphans);
}

void VQSThread::FreeAllOrphans() {
    VQSThreadContext* orphans;
    {
        VQSGlobalLock lock;
        orphans = TakeOrphans([](const VQSThreadContext*) { return true; });
    }
    FreeOrphans(orphans);
}

void VQSThread::SuspendChildren(VQSContext* parent) {
    VQSGlobalLock lock;
    for (VQSThread* child = parent->GetFirstThread(); child != nullptr; child = child->next_)
        child->PrepareSave(parent);
}

void VQSThread::ResumeChildren(VQSContext* parent) {
    VQSGlobalLock lock;
    for (VQSThread* child = parent->GetFirstThread(); child != nullptr; child = child->next_)
        child->FinishSave(parent);
}

void VQSThread::RestartLoadedChildren(VQSContext* parent) {
    VQSGlobalLock lock;
    for (VQSThread* child = parent->GetFirstThread(); child != nullptr; child = child->next_)
        child->FinishLoad(parent);
}

bool VQSThread::TreePaused(VQSContext* parent) {
    for (VQSThread* child = parent->GetFirstThread(); child != nullptr; child = child->next_) {
        VQSThreadContext* context = child->context_;
        if (context->running.load() && context->GetSuspendCount() > 0 &&
            context->GetPhase() == VQSThreadContext::kInRun &&
            context->WaitForPause(0) != VQSContext::kWaitSignalled) {
            return false;
        }
        if (!TreePaused(context)) return false;
    }
    return true;
}

// The pause of each thread is looked for under the global lock, which is let go between two
// looks: a thread may need the lock before it reaches the point where it pauses.
void VQSThread::WaitForPausedChildren(VQSContext* parent) {
    const VQSHeldLocks held = VQurelloScript::LeaveHeldLocks();
    for (;;) {
        bool paused;
        {
            VQSGlobalLock lock;
            paused = TreePaused(parent);
        }
        if (paused) break;
        platform::Sleep(1);
    }
    VQurelloScript::ReenterHeldLocks(held);
}

void VQSThread::SetEndHook(EndHook hook) {
    endHook.store(hook);
}

TZKError VQSThread::MemberBeginThread(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = VQSContext::CheckArgumentCount(arguments, 2, INT32_MAX)) return error;
    VWideString name;
    if (TZKError error = VQSContext::GetArgString(&name, arguments, 1, nullptr)) return error;
    // A running thread keeps its context: attaching another would reset it under the run.
    if (IsRunning()) {
        PushIntegerResult(context, kNotStarted);
        return nullptr;
    }
    if (parent_ != context) AttachContext(context);
    VQSExecutionImage* image = context_->GetImage();
    const std::int32_t* entry = image != nullptr ? image->FindFunction(name.GetText()) : nullptr;
    std::int32_t result = kNotStarted;
    if (entry != nullptr) {
        VQSObjectList list;
        for (std::int32_t i = 2; i < arguments->GetCount(); ++i) list.Add(arguments->GetAt(i));
        result = StartThread(*entry, &list);
    }
    PushIntegerResult(context, result);
    return nullptr;
}

TZKError VQSThread::MemberIsThreadRunning(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = VQSContext::CheckArgumentCount(arguments, 1, 0)) return error;
    PushIntegerResult(context, IsRunning() ? kQSTrue : kQSFalse);
    return nullptr;
}

TZKError VQSThread::MemberGetThreadResult(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = VQSContext::CheckArgumentCount(arguments, 1, 2)) return error;
    std::int32_t timeout = -1;
    if (TZKError error = VQSContext::GetArgInteger(&timeout, arguments, 1, -1)) return error;
    // A thread waiting for its own end would wait for ever.
    bool ended = !IsRunning();
    if (!ended && !IsCurrentThread()) {
        platform::Thread* thread = GetThread();
        ended = thread == nullptr ||
                context->WaitForObject(thread->Ended(), static_cast<std::uint32_t>(timeout), 1) ==
                    VQSContext::kWaitSignalled;
    }
    VQSObject* result = ended ? context_->GetResult() : nullptr;
    VQSObject* value;
    if (result == nullptr) {
        value = context->AllocateObject(kQSTypeReference);
    } else if (result->GetTypeTag() == kQSTypeReference) {
        value = CopyArgument(result);
    } else {
        value = result->Duplicate();
    }
    if (value == nullptr) return "オブジェクトを生成できませんでした。";
    context->PushObject(value);
    return nullptr;
}

TZKError VQSThread::MemberSetExceptionHandler(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = VQSContext::CheckArgumentCount(arguments, 2, 0)) return error;
    VWideString name;
    if (TZKError error = VQSContext::GetArgString(&name, arguments, 1, nullptr)) return error;
    {
        VQSGlobalLock lock;
        exceptionHandler_.Assign(name);
    }
    PushIntegerResult(context, 0);
    return nullptr;
}

void RegisterThreadClasses() {
    RegisterBuiltinClass(u"Thread",
                         [](VQSContext* context) -> VQSObject* { return VQSThread::Create(context); });
    RegisterBuiltinClass(u"ThreadEvent", [](VQSContext*) -> VQSObject* { return new VQSThreadEvent; });
    RegisterBuiltinClass(u"ThreadMutex", [](VQSContext*) -> VQSObject* { return new VQSThreadMutex; });
}
