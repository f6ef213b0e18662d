// The script ThreadEvent ("ThreadEvent"), a manual-reset event, and ThreadMutex ("ThreadMutex"),
// a recursive mutex that counts its owner's nested acquisitions. Both wait through the calling
// context, so that stop and suspension requests (its break event) end the wait.
//
// Every thread takes a ThreadMutex the same way, the main thread included: the event is
// signalled exactly while the mutex is free, so waiting threads sleep until it is released.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "script/runtime/values/qs_object.h"
#include "script/runtime/values/qs_reference.h"

namespace platform {
class Event;
}  // namespace platform

class VQSContext;

class VQSThreadEvent : public VQSObject {
    TZK_DECLARE_CLASS(VQSThreadEvent, VQSObject)
public:
    // The state of an event: no event, not signalled, signalled.
    enum : std::int32_t { kNoEvent = -1, kReset = 0, kSet = 1 };

    VQSThreadEvent() = default;
    ~VQSThreadEvent() override;

    const char16_t* GetTypeName() const override;
    VQSObject* Duplicate() override;  // a new object without an event
    // An Integer sets (non-zero) or resets (zero) the event.
    TZKError Assign(VQSValueServices* context, VQSObject* source) override;
    TZKError UnaryOperate(VQSValueServices* context, std::int32_t code) override;
    TZKError BinaryOperate(VQSValueServices* context, std::int32_t code, VQSObject* right) override;
    TZKError Compare(VQSValueServices* context, std::int32_t* result, std::int32_t code,
                     VQSObject* right) override;
    TZKError GetMemberFunctionIndex(VQSValueServices* context, std::int32_t* number,
                                    const char16_t* name) override;
    TZKError CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                VQSElementArray* arguments) override;
    TZKError Save(TZKFileObject* file, VQSValueServices* context) override;
    TZKError Load(TZKFileObject* file, VQSValueServices* context) override;
    std::int32_t DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices* context) override;

    // 0 created, 1 there already (or no event could be made). An event starts signalled with
    // the flag; a mutex starts owned by the caller.
    virtual std::int32_t CreateSync(bool flag);
    virtual std::int32_t DeleteSync();
    virtual void SetSync();
    // A mutex gives up one level of the caller's ownership.
    virtual void ResetSync();
    // 0 signalled (a mutex: acquired), 1 failure, 2 the context's break event, 4 time-out.
    virtual std::int32_t WaitSync(std::uint32_t timeoutMs, VQSContext* context);
    // The event's state, or the mutex's count.
    virtual std::int32_t GetValue() const;

protected:
    using EventHandle = std::shared_ptr<platform::Event>;
    // A new manual-reset event, or null. Waiters keep their own handle, so deleting the event
    // never pulls it from under a wait.
    static EventHandle MakeEvent(bool signalled);
    // The handle under the global lock.
    EventHandle GetEvent() const;
    // Replaces the handle; the caller holds the global lock.
    void SetEvent(EventHandle event) { event_ = std::move(event); }
    const EventHandle& EventUnderLock() const { return event_; }

private:
    // Members: Create, Delete, Wait, Set, Reset, Value.
    TZKError MemberCreate(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberDelete(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberWait(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSet(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberReset(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberValue(VQSContext* context, VQSElementArray* arguments);

    EventHandle event_;
    std::atomic<std::int32_t> state_{kNoEvent};
};

class VQSThreadMutex : public VQSThreadEvent {
    TZK_DECLARE_CLASS(VQSThreadMutex, VQSThreadEvent)
public:
    VQSThreadMutex() = default;
    ~VQSThreadMutex() override;

    const char16_t* GetTypeName() const override;
    // Answers "ThreadEvent" too.
    VQSObject* QueryType(const char16_t* name) override;
    VQSObject* Duplicate() override;
    TZKError Assign(VQSValueServices* context, VQSObject* source) override;
    std::int32_t LinkElements() override;
    void ReleaseReference(VQSValueServices* context) override;
    TZKError CommitAllReference(VQSValueServices* context) override;
    TZKError Save(TZKFileObject* file, VQSValueServices* context) override;
    TZKError Load(TZKFileObject* file, VQSValueServices* context) override;
    std::int32_t DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices* context) override;

    std::int32_t CreateSync(bool owned) override;
    std::int32_t DeleteSync() override;
    void SetSync() override;
    void ResetSync() override;
    std::int32_t WaitSync(std::uint32_t timeoutMs, VQSContext* context) override;
    std::int32_t GetValue() const override;

private:
    // Under the global lock: true when the calling thread holds the mutex.
    bool IsOwnedByCaller() const;
    // Under the global lock: makes the caller the owner of one more level.
    void Acquire();

    // -1 no mutex, 0 free, n held n times; changed under the global lock.
    std::atomic<std::int32_t> count_{-1};
    // Bound to the owning Thread object; unbound while free or held by a thread that runs no
    // script thread (the main thread).
    VQSReference owner_;
    // The owner is a script thread, so that an owner reference cleared by the deletion of its
    // Thread object is not taken for the main thread.
    bool ownedByThread_ = false;
};
