// The context's life outside the run loop: attaching an image, resetting, calling a function from
// native code, the run state and the pause protocol for other threads, waits, files and the dump.
#include <cstring>

#include "foundation/file/raw_file.h"
#include "foundation/stream/stream_buffer.h"
#include "platform/clock.h"
#include "platform/machine_stack.h"
#include "platform/module.h"
#include "platform/sync.h"
#include "script/runtime/environment/environment.h"
#include "script/runtime/image/execution_image.h"
#include "script/runtime/image/image_tables.h"
#include "script/runtime/vm/plugin_hooks.h"
#include "script/runtime/vm/qs_context.h"
#include "script/runtime/values/qs_global.h"
#include "script/runtime/values/qs_reference.h"
#include "script/runtime/vm/child_threads.h"

namespace {

// The machine stack a native call into script code must find left: room for the run it starts
// and for reporting a failure from there.
constexpr std::size_t kMachineStackReserve = 256 * 1024;

void MarkVariable(VQSObject* object) {
    if (object != nullptr && object->GetTypeTag() == kQSTypeReference) {
        static_cast<VQSReference*>(object)->SetVariable(true);
    }
}

void AppendText(VStreamBuffer* queue, const char* text) {
    queue->Write(text, static_cast<std::uint32_t>(std::strlen(text)));
}

}  // namespace

void VQSContext::CreateEvents() {
    if (!pauseEvent_) pauseEvent_ = std::make_unique<platform::Event>(true, false);
    if (!resumeEvent_) resumeEvent_ = std::make_unique<platform::Event>(false, false);
    if (!mutex_) mutex_ = std::make_unique<platform::TimedMutex>();
}

TZKError VQSContext::AttachImage(VQSExecutionImage* image, bool initialize) {
    programModule_ = platform::GetProgramModule();
    image_ = image;
    stack_.RemoveAll();
    ForgetFrameStart();
    DeleteArguments();
    instructionPointer_ = 0;
    state_.store(kStopped);
    RaiseAttention();
    errorText_.FreeBuffer();
    if (!breakEvent_) breakEvent_ = std::make_unique<platform::Event>(true, false);
    CreateEvents();
    if (!initialize || image == nullptr) return nullptr;

    timeReference_ = platform::GetTickCount();
    if (const VQSPluginHooks* plugins = GetPluginHooks()) plugins->startModules(this);

    // Data objects of script classes stand in the image as placeholders that carry the type name.
    VQSGlobal& data = image->GetDataObjects();
    for (std::int32_t k = 0; k < data.GetCount(); ++k) {
        VQSObject* placeholder = data.GetElements().GetAt(k);
        if (placeholder == nullptr || placeholder->GetTypeTag() != kQSTypeObject ||
            VQSGlobalCast(placeholder)) {
            continue;
        }
        std::int32_t constructor = -1;
        VQSObject* object = CreateObject(kQSTypeObject, placeholder->GetTypeName(), &constructor);
        delete placeholder;
        data.GetElements().SetAt(k, object);
        MarkVariable(object);
        TZKError error = nullptr;
        if (object != nullptr && constructor != -1 && !RunAttachCall(constructor, object, &error))
            return error;
    }

    VQSGlobal& globals = image->GetGlobalVariables();
    globals.RemoveAll();
    VQSGlobal& declared = image->GetDeclaredGlobals();
    for (std::int32_t i = 0; i < declared.GetCount(); ++i) {
        VQSObject* initial = declared.GetElements().GetAt(i);
        const VWideString* name = declared.GetNames().GetTag(i);
        std::int32_t constructor = -1;
        VQSObject* value = nullptr;
        if (initial != nullptr && initial->GetTypeTag() != kQSTypeObject) {
            value = initial->Duplicate();
        } else {
            value = CreateObject(kQSTypeObject, initial != nullptr ? initial->GetTypeName() : nullptr,
                                 &constructor);
        }
        globals.AddVariable(name != nullptr ? name->GetText() : nullptr, value);
        MarkVariable(value);
        TZKError error = nullptr;
        if (value != nullptr && constructor != -1 && !RunAttachCall(constructor, value, &error)) return error;
    }

    VPtrArray& initializers = image->GetInitializers();
    for (std::int32_t i = 0; i < initializers.GetCount(); ++i) {
        TZKError error = nullptr;
        if (!RunAttachCall(GetListNumber(initializers, i), nullptr, &error)) return error;
    }
    return nullptr;
}

bool VQSContext::RunAttachCall(std::int32_t address, VQSObject* object, TZKError* error) {
    VQSObjectList arguments;
    VQSObject* self = object != nullptr ? NewReferenceTo(object) : nullptr;
    if (self != nullptr) arguments.Add(self);
    *error = CallFunction(address, &arguments);
    FreeObject(self);
    return *error == nullptr && GetState() == kStopped;
}

void VQSContext::Reset(bool release) {
    stack_.RemoveAll();
    ForgetFrameStart();
    DeleteArguments();
    instructionPointer_ = 0;
    state_.store(kStopped);
    RaiseAttention();
    errorText_.FreeBuffer();
    if (!release) return;
    // The children run on the image's globals that go below.
    StopChildThreads(this);
    if (image_ != nullptr) {
        VQSGlobal& globals = image_->GetGlobalVariables();
        globals.ReleaseReference(this);
        globals.RemoveAll();
        VQSGlobal& data = image_->GetDataObjects();
        data.ReleaseReference(this);
        data.RemoveAll();
    }
    breakEvent_.reset();
    if (const VQSPluginHooks* plugins = GetPluginHooks()) plugins->stopModules(this);
}

// Native code that runs script code (structure operators, plug-ins) nests the machine stack as
// well: a call that would leave too little of it fails, as a run-time error, before it faults.
TZKError VQSContext::CallFunction(std::int32_t address, const VQSObjectList* arguments) {
    if (platform::MachineStackLeft() < kMachineStackReserve)
        return "関数呼び出しの入れ子が深すぎて、実行スタックが足りません。";
    instructionPointer_ = address;
    MarkCallBoundary();
    // The caller's namespace is marked for the length of the run (see Throw).
    const std::int32_t caller = stack_.GetNamespaceCount() - 1;
    std::uint32_t marked = 0;
    if (VQSStack::VNamespace* space = stack_.GetCurrentNamespace()) {
        marked = ~space->flags & VQSStack::kNativeCall;
        space->flags |= VQSStack::kNativeCall;
    }
    DeleteArguments();
    if (arguments != nullptr) {
        for (std::int32_t i = 0; i < arguments->GetCount(); ++i) {
            VQSObject* argument = arguments->GetAt(i);
            if (argument == nullptr) continue;
            VQSObject* copy = argument->GetTypeTag() == kQSTypeReference
                                  ? NewReferenceTo(static_cast<VQSReference*>(argument)->GetTarget())
                                  : argument->Duplicate();
            if (copy != nullptr) GetArguments()->Add(copy);
        }
    }
    const std::int32_t before = GetState();
    const TZKError error = Run(kRunning);
    if (VQSStack::VNamespace* space = caller >= 0 ? stack_.GetNamespace(caller) : nullptr)
        space->flags &= ~marked;
    // A failed call made from a running instruction is abandoned with its frames: the message
    // goes back to that instruction, and raising it must not walk them level by level again.
    if (error != nullptr && before == kRunning && caller >= 0) {
        while (stack_.GetNamespaceCount() - 1 > caller) stack_.PopNamespace(nullptr, this);
        if (VQSStack::VNamespace* space = stack_.GetNamespace(caller))
            space->flags &= ~VQSStack::kCallBoundary;
        ForgetFrameStart();
    }
    return error;
}

std::int32_t VQSContext::SetState(std::int32_t state) {
    const std::int32_t previous = state_.exchange(state);
    RaiseAttention();
    if (resumeEvent_) resumeEvent_->Set();
    return previous;
}

std::int32_t VQSContext::WaitForObject(platform::Event* handle, std::uint32_t timeoutMs,
                                       std::uint32_t flags) {
    platform::Event* events[2];
    int count = 0;
    if (handle != nullptr) events[count++] = handle;
    int breakIndex = -1;
    if ((flags & 1) != 0 && breakEvent_) {
        breakIndex = count;
        events[count++] = breakEvent_.get();
    }
    if (count == 0) {
        platform::Sleep(timeoutMs);
        return kWaitTimeout;
    }
    const int signalled = platform::WaitForAnyEvent(events, count, timeoutMs);
    if (signalled == platform::kWaitTimeout) return kWaitTimeout;
    if (signalled == breakIndex) return kWaitBreak;
    return handle != nullptr && signalled == 0 ? kWaitSignalled : kWaitFailed;
}

std::int32_t VQSContext::SetBreak() {
    if (breakEvent_) breakEvent_->Set();
    RaiseAttention();
    return 0;
}

std::int32_t VQSContext::ResetBreak() {
    if (breakEvent_) breakEvent_->Reset();
    RaiseAttention();
    return 0;
}

// Lock and Unlock are called by other threads while the run loop executes; the loop acknowledges
// a pause between two instructions through the pause event (PauseCheck).
std::int32_t VQSContext::Lock(std::uint32_t timeoutMs) {
    if (state_.load() == kStopped) return kWaitFailed;
    if (!mutex_ || !mutex_->Lock(timeoutMs)) return kWaitTimeout;
    const std::int32_t previous = SetState(kPaused);
    if (pauseEvent_ && pauseEvent_->Wait(timeoutMs) == 0) {
        // A nested lock finds the state that the outer one set; the first one's is restored.
        if (lockCount_.fetch_add(1) == 0) lockedState_ = previous;
        return kWaitSignalled;
    }
    SetState(previous);
    mutex_->Unlock();
    return kWaitTimeout;
}

std::int32_t VQSContext::Unlock() {
    // The state goes back before the mutex does, so that the next locker's pause is its own.
    if (lockCount_.fetch_sub(1) == 1) SetState(lockedState_);
    if (mutex_) mutex_->Unlock();
    return 0;
}

std::int32_t VQSContext::WaitForPause(std::uint32_t timeoutMs) {
    return pauseEvent_ && pauseEvent_->Wait(timeoutMs) == 0 ? kWaitSignalled : kWaitTimeout;
}

std::int32_t VQSContext::LockMutex(std::uint32_t timeoutMs) {
    return mutex_ && mutex_->Lock(timeoutMs) ? kWaitSignalled : kWaitTimeout;
}

void VQSContext::UnlockMutex() {
    if (mutex_) mutex_->Unlock();
}

TZKFileObject* VQSContext::OpenFile(const char16_t* name, std::uint32_t flags) {
    const VString path = VString::VStringFromWideText(name, -1);
    if (environment_ != nullptr) return environment_->OpenFile(path.GetText(), flags);
    auto* file = new VRawFile;
    if (file == nullptr) return nullptr;
    if (file->Open(path.GetText(), flags) != 0) {
        delete file;
        return nullptr;
    }
    return file;
}

std::int32_t VQSContext::OnSaved(TZKFileObject*) {
    return 0;
}

std::int32_t VQSContext::OnLoaded(TZKFileObject*) {
    return 0;
}

void VQSContext::DumpContext(VStreamBuffer* queue) {
    LinkAllRoots();
    AppendText(queue, "\n[stack]\n");
    stack_.DumpObject(queue, 0, this);
    if (image_ == nullptr) return;
    AppendText(queue, "\n[global]\n");
    image_->GetGlobalVariables().DumpObject(queue, 0, this);
    AppendText(queue, "\n[data]\n");
    image_->GetDataObjects().DumpObject(queue, 0, this);
}

void VQSContext::LinkAllRoots() {
    if (image_ != nullptr) {
        image_->GetGlobalVariables().LinkElements();
        image_->GetDataObjects().LinkElements();
    }
    stack_.LinkElements();
    arguments_.LinkElements();
}

// A message that cannot be held for want of memory says so instead of coming out empty.
TZKError VQSContext::ComposeError(const VString& text) {
    if (!errorText_.Assign(text) || errorText_.GetLength() != text.GetLength()) return kNoMemoryText;
    return errorText_.GetText();
}

TZKError VQSContext::ComposeError(const char* text) {
    if (!errorText_.AssignText(text)) return kNoMemoryText;
    return errorText_.GetText();
}

VQSObject* VQSContext::TakeResult() {
    VQSObject* result = result_;
    result_ = nullptr;
    return result;
}

void VQSContext::SetResult(VQSObject* result) {
    if (result_ != result) FreeObject(result_);
    result_ = result;
}
