// The script Thread ("Thread"): a virtual machine of its own that shares the image and environment
// of the context that made it, running one function of that image on a system thread. Threads
// are paused and resumed through their contexts between two instructions, can be stopped, report
// an uncaught exception to a script handler, hand their function's result to the script that
// waits for them, and take part in saving and loading contexts.
//
// A thread sits in the child list of its parent context (guarded by the global lock). When the
// parent is reset with release or deleted, its children are stopped and detached; they never
// point at a context that is gone.
#pragma once
#include <cstdint>

#include "foundation/text/wide_string.h"
#include "foundation/thread/zrm_thread.h"
#include "script/runtime/vm/qs_context.h"
#include "script/runtime/values/qs_object.h"

class VQSThreadContext;

class VQSThread : public VQSObject, public VZRMThread {
    TZK_DECLARE_CLASS2(VQSThread, VQSObject, VZRMThread)
public:
    using VQSObject::operator new;
    using VQSObject::operator delete;

    // Results of StartThread, StopThread, SuspendThread and ResumeThread.
    enum : std::int32_t { kDone = 0, kNotStarted = 1, kTimedOut = 4, kOnItself = 5 };

    // With a parent: joins its child list, takes its environment and its image (not initialised).
    explicit VQSThread(VQSContext* parent);
    // A new thread, or null when memory runs out.
    static VQSThread* Create(VQSContext* parent);
    // A running thread is stopped and waited for (unless this is that thread).
    ~VQSThread() override;

    const char16_t* GetTypeName() const override;
    VQSObject* QueryType(const char16_t* name) override;
    VQSObject* Duplicate() override;  // a fresh Thread without parent
    TZKError Assign(VQSValueServices* context, VQSObject* source) override;
    TZKError UnaryOperate(VQSValueServices* context, std::int32_t code) override;
    TZKError BinaryOperate(VQSValueServices* context, std::int32_t code, VQSObject* right) override;
    TZKError Compare(VQSValueServices* context, std::int32_t* result, std::int32_t code,
                     VQSObject* right) override;
    // Element 0 (or "stack") is the thread's stack.
    TZKError GetElementIndex(std::int32_t* index, VQSObject* indexObject) override;
    VQSObject* GetElementAt(std::int32_t index) override;
    VQSObject* SetElementAt(std::int32_t index, VQSObject* object) override;
    TZKError GetMemberFunctionIndex(VQSValueServices* context, std::int32_t* number,
                                    const char16_t* name) override;
    TZKError CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                VQSElementArray* arguments) override;
    std::int32_t LinkElements() override;
    // Comes before the object is deleted: a running thread is stopped first.
    void ReleaseReference(VQSValueServices* context) override;
    TZKError CommitAllReference(VQSValueServices* context) override;
    TZKError Save(TZKFileObject* file, VQSValueServices* context) override;
    TZKError Load(TZKFileObject* file, VQSValueServices* context) override;
    std::int32_t DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices* context) override;

    // The thread's body on its system thread.
    std::uint32_t Run() override;

    // Makes the context the parent (leaving the previous one's list) and attaches its image.
    virtual void AttachContext(VQSContext* context);
    // Runs the function at the address with copies of the arguments: 0 started, 1 running
    // already or no system thread.
    virtual std::int32_t StartThread(std::int32_t address, const VQSObjectList* arguments);
    // 0 stopped (or not running), 4 time-out, 5 called on the thread itself.
    virtual std::int32_t StopThread(std::uint32_t timeoutMs);
    // Nested: each suspension needs its resumption. 0 paused (or suspended already), 4 time-out
    // (the thread still pauses when it reaches its loop), 5 on itself.
    virtual std::int32_t SuspendThread(std::uint32_t timeoutMs);
    virtual std::int32_t ResumeThread();
    // Around saving and loading a context: the thread and its own children are suspended; after
    // a load a thread that was running when saved is started again where it was.
    virtual void PrepareSave(VQSContext* context);
    virtual void FinishSave(VQSContext* context);
    virtual void PrepareLoad(VQSContext* context);
    virtual void FinishLoad(VQSContext* context);

    bool IsRunning() const;
    VQSContext& GetThreadContext();
    VQSContext* GetParent() const { return parent_; }

    // Under the global lock: stops every child thread of the context and detaches it; then,
    // without the lock, waits until each has ended, orphans included.
    static void StopChildren(VQSContext* parent);
    // Waits for every orphaned thread (one whose script deleted its Thread object) to end and
    // frees what it leaves: before the run time is released, nothing may run on it.
    static void FreeAllOrphans();
    // Under the global lock, for the child threads of the context and theirs: the non-blocking
    // half of suspending them, resuming them, and, after a load, starting again the threads that
    // were running when saved.
    static void SuspendChildren(VQSContext* parent);
    static void ResumeChildren(VQSContext* parent);
    static void RestartLoadedChildren(VQSContext* parent);
    // Waits, without holding the global lock, until every suspended thread of the tree under the
    // context has paused.
    static void WaitForPausedChildren(VQSContext* parent);

    // What a thread calls just before it ends, to give up the locks it took on windows' sprite
    // trees. The window subsystem installs it; none until then.
    using EndHook = void (*)();
    static void SetEndHook(EndHook hook);

private:
    friend class VQSContext;  // the child list

    // Members: BeginThread, IsThreadRunning, GetThreadResult, SetExceptionHandler.
    TZKError MemberBeginThread(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberIsThreadRunning(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberGetThreadResult(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSetExceptionHandler(VQSContext* context, VQSElementArray* arguments);

    // Records in the stack and the arguments that this thread holds them (as elements 0 and 1).
    void LinkStack();
    TZKError WriteRecord(TZKFileObject* file, VQSContext* context);
    // True when the calling system thread runs this thread.
    bool IsCurrentThread() const;
    // Waits until the system thread has ended: true, or false when the limit passed.
    bool WaitForEnd(std::uint32_t timeoutMs);
    // Starts the system thread for the prepared context: false when none could be made.
    bool Launch();
    // The suspension's non-blocking half: the count, the pause request and the break event.
    void RequestSuspend();
    // Calls the exception handler function with the message; false when the script deleted this
    // object meanwhile.
    bool CallExceptionHandler(VQSThreadContext* context, const VString& message);
    // The end of the body: the context is cleared and the parent's gate told; an orphan stops
    // its own children.
    static void EndRun(VQSThreadContext* context);
    // True when every held thread of the tree under the context that is in its loop has paused
    // (under the global lock).
    static bool TreePaused(VQSContext* parent);

    VQSContext* parent_ = nullptr;
    VQSThreadContext* context_;
    VWideString exceptionHandler_;
    VQSThread* previous_ = nullptr;
    VQSThread* next_ = nullptr;
    std::int32_t loadedHeader_[4] = {};
};

// Registers "Thread", "ThreadEvent" and "ThreadMutex" with the object factory.
void RegisterThreadClasses();
