// Script exceptions and the call-frame operations that calls, returns and throws share.
#include <algorithm>
#include <new>

#include "script/runtime/vm/qs_context.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/vm/slot_exit.h"

namespace {

// The exception code of a run-time failure: 0x80000000 taken as a positive number.
constexpr std::int64_t kRuntimeExceptionCode = 2147483648LL;

}  // namespace

TZKError VQSContext::Throw() {
    std::int32_t index = stack_.GetNamespaceCount() - 1;
    for (; index >= 0; --index) {
        const VQSStack::VNamespace* space = stack_.GetNamespace(index);
        if (space == nullptr) continue;
        // A handler at or below a native call belongs to the native caller's run: the failure
        // goes back to that caller as the message of its call instead.
        if ((space->flags & VQSStack::kNativeCall) != 0) {
            index = -1;
            break;
        }
        if ((space->flags & VQSStack::kTryNamespace) != 0) break;
    }
    if (index < 0) return "処理されない例外が投げられました。";
    ForgetFrameStart();
    // The thrown values that lead into what the unwinding deletes reach the handler as copies.
    VQSSlotExit exit(this, stack_.GetNamespace(index)->GetTemporaryBase());
    exit.KeepAll(GetArguments());
    while (stack_.GetNamespaceCount() - 1 > index) stack_.PopNamespace(nullptr, this);
    stack_.ReleaseTemporaries(this);
    exit.SettleAll(GetArguments());
    VQSStack::VNamespace* handler = stack_.GetCurrentNamespace();
    // The call that was in progress from the try namespace is abandoned with the callee.
    handler->flags &= ~(VQSStack::kTryNamespace | VQSStack::kCallBoundary);
    instructionPointer_ = handler->handlerAddress;
    handler->handlerAddress = 0;
    return nullptr;
}

TZKError VQSContext::ThrowMessage(TZKError message) {
    // The text is taken first: a composed message lives in the error text.
    auto* text = new VQSString;
    if (text != nullptr) text->GetText().AssignNarrowText(GetErrorMessage(message));
    DeleteArguments();
    GetArguments()->Add(new VQSInteger(kRuntimeExceptionCode));
    GetArguments()->Add(text);
    if (Throw() != nullptr) return message;
    // A call into script code that failed inside the instruction (a structure's operator) left
    // the machine stopped; the handler that took its failure runs on, or the run would end there
    // as if nothing had failed.
    if (GetState() == kStopped) SetState(kRunning);
    return nullptr;
}

void VQSContext::MarkCallBoundary() {
    if (VQSStack::VNamespace* space = stack_.GetCurrentNamespace()) space->flags |= VQSStack::kCallBoundary;
}

void VQSContext::LeaveFunctionNamespaces() {
    frame_.count = -1;
    while (VQSStack::VNamespace* space = stack_.GetCurrentNamespace()) {
        if ((space->flags & VQSStack::kCallBoundary) != 0) {
            space->flags &= ~VQSStack::kCallBoundary;
            break;
        }
        if (stack_.PopNamespace(nullptr, this) != nullptr) break;
    }
    RestoreCallerFrame();
}

void VQSContext::GrowCallerFrames() {
    const std::int32_t capacity = callerCapacity_ > 0 ? 2 * callerCapacity_ : 64;
    std::unique_ptr<VFrameStart[]> frames(new (std::nothrow) VFrameStart[capacity]);
    if (frames == nullptr) {
        // The callers' frames are then found by walking the namespaces.
        callerCount_ = 0;
        return;
    }
    std::copy(callerFrames_.get(), callerFrames_.get() + callerCount_, frames.get());
    callerFrames_ = std::move(frames);
    callerCapacity_ = capacity;
    callerFrames_[callerCount_++] = frame_;
}

namespace {

// The first slot of the namespace at the index; 0 without namespaces.
std::int32_t NamespaceBase(const VQSStack& stack, std::int32_t index) {
    const VQSStack::VNamespace* space = stack.GetNamespace(index);
    return space != nullptr ? space->base : 0;
}

}  // namespace

// The current function's slots begin at the first namespace of its call frame: the namespace
// just above the one the call was made from. Its blocks, try and catch namespaces (which carry
// names of their own) lie above that and belong to the function as well. The top namespace's own
// boundary is a call that it is making: its callee's frame begins once the callee enters.
std::int32_t VQSContext::FindFrameStart() const {
    for (std::int32_t i = stack_.GetNamespaceCount() - 2; i >= 0; --i) {
        const VQSStack::VNamespace* space = stack_.GetNamespace(i);
        if (space != nullptr && (space->flags & VQSStack::kCallBoundary) != 0) return i + 1;
    }
    return 0;
}

// The "this" variable is the one of the innermost of the frame's namespaces that declares one, as
// a look-up by name finds it.
void VQSContext::FindFrameSlotStart() {
    const std::int32_t start = FindFrameStart();
    frame_.anchor = start;
    frame_.slot = NamespaceBase(stack_, start);
    frame_.thisSlot = -1;
    for (std::int32_t i = stack_.GetNamespaceCount() - 1; i >= start; --i) {
        const VQSStack::VNamespace* space = stack_.GetNamespace(i);
        if (space == nullptr) break;
        if (space->thisEntry >= 0) {
            frame_.anchor = i;
            frame_.thisSlot = space->base + space->thisEntry;
            break;
        }
    }
    frame_.count = stack_.GetNamespaceCount();
}

bool VQSContext::IsLocalObject(const VQSObject* object) const {
    return VQSSlotExit::HoldsSlot(stack_, NamespaceBase(stack_, FindFrameStart()), object);
}

VQSObject* VQSContext::GetThisObject() {
    const std::int32_t slot = GetFrameThisSlot();
    return slot >= 0 ? VQSObject::GetRealObject(stack_.GetElementAt(slot)) : nullptr;
}

// The return address that leaving the current function would pop: the top slot left once the
// function's namespaces are gone, unless that slot lies below the namespace the call came from.
VQSObject* VQSContext::FindReturnAddress() const {
    std::int32_t height = stack_.GetHeight();
    std::int32_t floor = 0;
    for (std::int32_t i = stack_.GetNamespaceCount() - 1; i >= 0; --i) {
        const VQSStack::VNamespace* space = stack_.GetNamespace(i);
        if (space == nullptr) break;
        if ((space->flags & VQSStack::kCallBoundary) != 0) {
            floor = space->base;
            break;
        }
        height = space->base;
    }
    return height - 1 >= floor && height > 0 ? stack_.GetElements().GetAt(height - 1) : nullptr;
}
