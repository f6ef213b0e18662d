// One virtual machine: it runs the byte code of an attached executable image one instruction at a
// time, keeps the variable stack, the argument array (arguments of the next function entered, the
// values of an exception, or the arguments of a member or global call), the instruction pointer
// and the run state, and offers what instructions and member functions need: object creation,
// global function calls, argument access, pools of temporaries, saving and loading its state.
//
// States: 0 stopped, 1 running, 2 paused. Other threads touch a context only through SetState,
// SetBreak, ResetBreak, Lock/Unlock and WaitForPause.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "foundation/text/narrow_string.h"
#include "foundation/text/wide_string.h"
#include "foundation/object/object.h"
#include "foundation/object/typed_ptr_array.h"
#include "script/runtime/values/qs_array.h"
#include "script/runtime/values/qs_assert.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_stack.h"
#include "script/runtime/values/qs_string.h"
#include "script/runtime/values/qs_value_holder.h"
#include "script/runtime/values/qs_value_services.h"
#include "script/runtime/vm/decoded_code.h"

namespace platform {
class Event;
class TimedMutex;
}  // namespace platform

class TZKFileObject;
class VStreamBuffer;
class VWideString;
class VQSEnvironment;
class VQSExecutionImage;
class VQSThread;

class VQSContext : public VQSValueServices, public TZKObject {
    TZK_DECLARE_CLASS(VQSContext, TZKObject)
public:
    enum State : std::int32_t { kStopped = 0, kRunning = 1, kPaused = 2 };
    // Results of WaitForObject and Lock.
    enum : std::int32_t { kWaitSignalled = 0, kWaitFailed = 1, kWaitBreak = 2, kWaitTimeout = 4 };

    VQSContext();
    ~VQSContext() override;

    // The context behind the services that a value operation was given: every machine that runs
    // values is a context. Null for null.
    static VQSContext* Of(VQSValueServices* services) {
        QS_ASSERT(services == nullptr || dynamic_cast<VQSContext*>(services) != nullptr);
        return static_cast<VQSContext*>(services);
    }

    // Slot 4: attaches the image; with initialise, starts the plug-ins, makes the data objects and
    // globals and runs the initialisers.
    virtual TZKError AttachImage(VQSExecutionImage* image, bool initialize);
    // Slot 5: empties the stack and arguments; with release also the image's spaces and plug-ins.
    virtual void Reset(bool release);
    // Slot 6: runs the function at the address to its return with copies of the arguments.
    TZKError CallFunction(std::int32_t address, const VQSObjectList* arguments) override;
    // Slot 7: runs while the state is 1, waiting while it is 2; restores the previous state.
    virtual TZKError Run(std::int32_t state);
    // Slot 8: one instruction; a handler's message becomes a script exception.
    virtual TZKError Step();
    // Slot 9: a file through the environment (or a plain disk file without one), owned by the
    // caller; null when it does not open.
    virtual TZKFileObject* OpenFile(const char16_t* name, std::uint32_t flags);
    // Slot 10: exchanges the state atomically, signals the resume event; the previous state.
    std::int32_t SetState(std::int32_t state) override;
    // Slot 11: waits for the handle (may be null) and, with flags bit 0, the break event.
    virtual std::int32_t WaitForObject(platform::Event* handle, std::uint32_t timeoutMs, std::uint32_t flags);
    virtual std::int32_t SetBreak();    // slot 12
    virtual std::int32_t ResetBreak();  // slot 13
    // Slots 14-17: the saved context file and its hooks.
    virtual TZKError SaveContext(TZKFileObject* file);
    virtual TZKError LoadContext(TZKFileObject* file);
    virtual std::int32_t OnSaved(TZKFileObject* file);
    virtual std::int32_t OnLoaded(TZKFileObject* file);
    // Slot 18: a value or object by type code or type name; constructor gets a structure
    // constructor's address, else -1. Owned by the caller; null when nothing can be made.
    virtual VQSObject* CreateObject(std::int32_t type, const char16_t* name, std::int32_t* constructor);
    // Slot 19: an object of a built-in, program-provided or plug-in class, or null.
    virtual VQSObject* CreateExtendedObject(std::int32_t type, const char16_t* name,
                                            std::int32_t* constructor);
    // Slot 20: calls an image, System, program or plug-in function; the arguments wait in the
    // argument array.
    TZKError CallGlobalFunction(const char16_t* name) override;

    // The pause protocol for other threads: 0 locked, 1 not running, 4 time-out. Locks nest; the
    // last Unlock gives back the state that the first Lock found.
    std::int32_t Lock(std::uint32_t timeoutMs);
    std::int32_t Unlock();
    std::int32_t WaitForPause(std::uint32_t timeoutMs);
    std::int32_t LockMutex(std::uint32_t timeoutMs);
    void UnlockMutex();

    // The values' services (see VQSValueServices).
    std::int32_t PushObject(VQSObject* object) final;
    VQSObject* PopObject() final;
    TZKError SaveObject(TZKFileObject* file, VQSObject* object) final;
    TZKError LoadObject(TZKFileObject* file, VQSObject** out) final;
    VQSObject* GetStorageRoot(VQSStorageClass storage) final;
    const std::int32_t* FindFunction(const char16_t* name) final;
    TZKError EnterMemberFunction(std::int32_t address) final;

    // Exceptions and call frames.
    TZKError Throw();
    void MarkCallBoundary();
    void LeaveFunctionNamespaces();
    bool IsLocalObject(const VQSObject* object) const;
    VQSObject* GetThisObject();

    // Text dump with the sections "[stack]", "[global]" and "[data]".
    void DumpContext(VStreamBuffer* queue);
    void LinkAllRoots();

    // Child script threads (under the global lock).
    void AddThread(VQSThread* thread);
    void RemoveThread(VQSThread* thread);
    void SuspendThreads();
    void ResumeThreads();
    VQSThread* GetFirstThread() const { return firstThread_; }
    void SetFirstThread(VQSThread* thread) { firstThread_ = thread; }

    // The table handed to plug-ins on this context's behalf, made on first demand.
    void* GetCallbackTable();

    // Composes a message in the context's error text; the pointer stays valid until the next one.
    TZKError ComposeError(const VString& text) final;
    TZKError ComposeError(const char* text) final;

    // The most function calls that may be nested: the environment's setting, or the default
    // without an environment. Entering a function beyond it fails, as a run-time error.
    std::int32_t GetCallDepthLimit() const;

    VQSEnvironment* GetEnvironment() const { return environment_; }
    void SetEnvironment(VQSEnvironment* environment) { environment_ = environment; }
    VQSExecutionImage* GetImage() const { return image_; }
    VQSStack& GetStack() { return stack_; }
    VQSArray& GetArgumentArray() { return arguments_; }
    VQSElementArray* GetArguments() { return &arguments_.GetElements(); }
    std::int32_t GetInstructionPointer() const final { return instructionPointer_; }
    void SetInstructionPointer(std::int32_t ip) final { instructionPointer_ = ip; }
    std::int32_t GetState() const final { return state_.load(); }
    VQSObject* GetResult() const { return result_; }
    // Hands the outermost function's result to the caller.
    VQSObject* TakeResult();
    void SetResult(VQSObject* result);
    std::int64_t GetElapsedTime() const { return elapsedTime_; }
    void SetElapsedTime(std::int64_t ms) { elapsedTime_ = ms; }
    std::uint32_t GetTimeReference() const { return timeReference_; }
    void SetTimeReference(std::uint32_t tick) { timeReference_ = tick; }
    platform::Event* GetBreakEvent() const { return breakEvent_.get(); }

private:
    // A temporary value held until it goes back to this context's pools.
    using VHeldValue = VQSValueHolder<VQSContext>;
    VHeldValue Hold(VQSObject* value) { return VHeldValue(value, VQSPoolReturn<VQSContext>{this}); }
    // Runs the handler of the decoded instruction's dispatch form.
    TZKError Execute(VQSDecodedInstruction& instruction);
    // The instruction handlers, one per opcode, in opcode order.
    TZKError ExecuteNew(const VQSDecodedInstruction& instruction);
    TZKError ExecuteFree();
    TZKError ExecuteLoad(const VQSDecodedInstruction& instruction);
    TZKError ExecuteStore(const VQSDecodedInstruction& instruction);
    TZKError ExecuteEnter(const VQSDecodedInstruction& instruction);
    TZKError ExecuteLeave();
    TZKError ExecuteJump(const VQSDecodedInstruction& instruction);
    TZKError ExecuteConditionalJump(const VQSDecodedInstruction& instruction);
    TZKError ExecuteCall(VQSDecodedInstruction& instruction);
    TZKError ExecuteReturn(const VQSDecodedInstruction& instruction);
    TZKError ExecuteElement(const VQSDecodedInstruction& instruction);
    TZKError ExecuteElementIndirect();
    TZKError ExecuteBinaryOperate(const VQSDecodedInstruction& instruction);
    TZKError ExecuteUnaryOperate(const VQSDecodedInstruction& instruction);
    TZKError ExecuteCompare(const VQSDecodedInstruction& instruction);
    // The commonest loads, picked out by decoding: a slot of the current function, an Integer.
    TZKError ExecuteLoadSlot(const VQSDecodedInstruction& instruction);
    TZKError ExecuteLoadInteger(const VQSDecodedInstruction& instruction);
    // Calls the global function that the call instruction names: an image function is found once
    // per call site and entered from then on without a look-up by name.
    TZKError CallGlobalFunctionAt(VQSDecodedInstruction& site);
    // The number of the target's member function that the call instruction names, as the target's
    // GetMemberFunctionIndex gives it. The number found for a built-in value or a structure is kept
    // at the site with the value's type (a structure's type name) and the references that led to
    // it, and given again while the site meets that type through as many references.
    TZKError FindMemberFunctionAt(VQSDecodedInstruction& site, VQSObject* target, std::int32_t* number);
    // The failure of entering the named function beyond the call-depth limit.
    TZKError ComposeCallDepthError(const char16_t* name);

    // Instruction helpers.
    TZKError LoadImmediate(const VQSDecodedInstruction& instruction);
    TZKError LoadVariable(const VQSDecodedInstruction& instruction);
    // Pushes what the load gives of the variable (null: there is none).
    TZKError PushVariable(VQSObject* variable, const VQSDecodedInstruction& load);
    TZKError EnterConstructor(VQSObject* object, std::int32_t constructor);
    TZKError PushReturnAddress();
    // A pooled String holding a copy of a text operand, all its units.
    VQSObject* NewOperandString(const VQSDecodedText& text);
    VQSObject* FindReturnAddress() const;
    // The index of the current function's first namespace: the one just above the nearest call
    // boundary below the top, or 0 when there is none.
    std::int32_t FindFrameStart() const;
    // The first stack slot of the current function: the base of its call frame's first namespace.
    std::int32_t GetFrameSlotStart() {
        if (frame_.count != stack_.GetNamespaceCount()) FindFrameSlotStart();
        QS_ASSERT(frame_.slot >= 0 && frame_.slot <= stack_.GetHeight());
        return frame_.slot;
    }
    // The slot of the current function's "this" variable, -1 when it has none.
    std::int32_t GetFrameThisSlot() {
        if (frame_.count != stack_.GetNamespaceCount()) FindFrameSlotStart();
        QS_ASSERT(frame_.thisSlot >= -1 && frame_.thisSlot < stack_.GetHeight());
        return frame_.thisSlot;
    }
    // Finds the frame's first namespace, its first slot and its "this" slot.
    void FindFrameSlotStart();
    // Keeps the frame's "this" after variables were declared in the namespace at the index: the
    // innermost namespace's "this" comes before any further out.
    void NoteDeclaredThis(const VQSStack::VNamespace& space, std::int32_t index) {
        if (space.thisEntry < 0) return;
        frame_.anchor = index;
        frame_.thisSlot = space.base + space.thisEntry;
    }
    // Forgets the frame start kept for the stack's namespaces, and those kept for the callers,
    // after a change of them or of their call boundaries made elsewhere than by Enter, Leave and
    // Return.
    void ForgetFrameStart() {
        frame_.count = -1;
        callerCount_ = 0;
    }
    // Keeps the caller's frame, as known, while a callee's frame is entered.
    [[gnu::always_inline]] void PushCallerFrame() {
        if (callerCount_ < callerCapacity_) {
            callerFrames_[callerCount_++] = frame_;
        } else {
            GrowCallerFrames();
        }
    }
    // PushCallerFrame when the storage must grow.
    void GrowCallerFrames();
    // After the callee's namespaces went: the caller's frame again, when it was known and the
    // namespaces are as many as the call left. A return that finds another count (code that
    // returned without entering a frame of its own, or left namespaces below its frame) finds
    // its frame by walking the namespaces.
    void RestoreCallerFrame() {
        if (callerCount_ == 0) return;
        const VFrameStart& caller = callerFrames_[--callerCount_];
        if (caller.count == stack_.GetNamespaceCount()) frame_ = caller;
    }
    // Pushes element number of the popped container (and frees the container); indirect chooses
    // the message for a container that leads to nothing.
    TZKError PushElement(VHeldValue container, std::int32_t number, const char16_t* name, bool indirect);
    TZKError ComposeCallError(VQSObject* target, const char16_t* name, TZKError message);
    // Turns a failing instruction's message into a script exception.
    TZKError ThrowMessage(TZKError message);
    // The argument array keeps its storage: nearly every instruction that fills it empties it.
    void DeleteArguments() { arguments_.GetElements().DeleteRange(0, arguments_.GetElements().GetCount()); }
    // Empties the argument array after an instruction's call, the last argument first, giving
    // the values back to the pools.
    void ReleaseArguments();
    // Runs a constructor or an initialiser while an image is attached (a constructor gets a
    // reference to its object); false when attaching stops there: the call failed or left the
    // context not stopped.
    bool RunAttachCall(std::int32_t address, VQSObject* object, TZKError* error);
    // Pushes the value (given back when the stack cannot take it); a null value is a failed
    // allocation.
    TZKError PushValue(VQSObject* value);
    // Pushes the operation result that the operand left in its place, or else the operand.
    TZKError PushOperationResult(VQSObject* operand);
    // Waits, between two instructions, while the state is paused.
    void PauseCheck();
    // Executes the instruction at the instruction pointer of the attached image; Step without its
    // looks at the state and the image.
    TZKError ExecuteNext();
    // Stops the context and gives the message when no image is attached.
    TZKError CheckImage();
    // Raises the attention flag after a change of the state or the break event.
    void RaiseAttention() { attention_.store(true, std::memory_order_release); }
    void CreateEvents();

    VQSEnvironment* environment_ = nullptr;
    void* programModule_ = nullptr;
    VQSExecutionImage* image_ = nullptr;
    VQSStack stack_;
    VQSArray arguments_;
    std::int32_t instructionPointer_ = 0;
    VQSObject* result_ = nullptr;
    std::atomic<std::int32_t> state_{kStopped};
    // Up when the state or the break event may have changed since the run loop last looked: the
    // loop pays one relaxed load of it per instruction and reads the state only when it is up.
    std::atomic<bool> attention_{false};
    VString errorText_;
    void* callbackBlock_ = nullptr;
    std::int64_t elapsedTime_ = 0;
    std::uint32_t timeReference_ = 0;
    std::unique_ptr<platform::Event> breakEvent_;
    std::unique_ptr<platform::Event> pauseEvent_;
    std::unique_ptr<platform::Event> resumeEvent_;
    std::unique_ptr<platform::TimedMutex> mutex_;
    std::atomic<std::int32_t> lockCount_{0};
    std::int32_t lockedState_ = kStopped;  // the state that the first Lock found
    VQSInteger indexValue_;                // the index object of element numbers in the code
    VQSThread* firstThread_ = nullptr;
    // The current function's first slot and the slot of its "this" variable (-1 for none), found
    // by a walk down to the nearest call boundary and then kept up to date by Enter, Leave (the
    // loop's commonest namespace changes), the variables that they and New declare and Return
    // (which finds the caller's frame kept), instead of walked for every slot load and unqualified
    // call; valid while the stack has count namespaces. Every other change of the namespaces or
    // their call boundaries forgets it, and so does the run loop whenever the attention flag lets
    // another thread in.
    struct VFrameStart {
        std::int32_t count = -1;
        // The innermost namespace whose leaving changes the frame: its first one, or the one
        // above that declares its "this".
        std::int32_t anchor = 0;
        std::int32_t slot = 0;
        std::int32_t thisSlot = -1;
    };
    VFrameStart frame_;
    // The frames of the callers, the innermost last: one per call frame entered since the frames
    // were last forgotten, count -1 for one not known.
    std::unique_ptr<VFrameStart[]> callerFrames_;
    std::int32_t callerCount_ = 0;
    std::int32_t callerCapacity_ = 0;
    // The code as decoded so far, and how many run loops and single steps are in progress: beyond
    // the first, each was started by an instruction that runs script code, which is still
    // executing further out.
    VQSDecodedCode decoded_;
    std::int32_t runs_ = 0;
};
