/*
 * Implements two script objects that threads synchronise on, a manual-reset event and a recursive
 * mutex built on top of it. Script calls arrive through CallMemberFunction, whose Member handlers
 * check the arguments, call the virtual Sync functions and push an integer result, so one set of
 * handlers serves both classes. The event handle and the values that describe it change together
 * under the global lock, while simple queries read the atomics without it. Waits copy the handle
 * under that lock and then sleep outside it, so that another thread can get in to signal. Loading
 * a mutex takes two steps: Load restores the count and the event, and CommitAllReference
 * afterwards settles who owns it.
 */
#include "script/runtime/threads/thread_event.h"

#include "foundation/text/narrow_string.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "script/runtime/values/qs_container_dump.h"
#include "script/runtime/vm/qs_context.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_member_table.h"
#include "script/runtime/values/qs_record_io.h"
#include "script/runtime/values/qs_result_values.h"
#include "script/runtime/values/qurello_script.h"
#include "script/runtime/threads/script_thread.h"

namespace {

constexpr const char* kReadFailed = "データの読み込みに失敗しました。";
constexpr const char* kSaveFailed = "オブジェクトの保存に失敗しました。";

// The identity of the calling thread: its Thread object, or null on the main thread and on
// every thread that runs no script thread.
VQSObject* CallerIdentity() {
    return VQurelloScript::GetCurrentThread();
}

}  // namespace

VQSThreadEvent::~VQSThreadEvent() = default;

const char16_t* VQSThreadEvent::GetTypeName() const {
    return u"ThreadEvent";
}

VQSObject* VQSThreadEvent::Duplicate() {
    return new VQSThreadEvent;
}

// Accepts an Integer only. With no event, SetSync and ResetSync do nothing, yet the assignment
// still succeeds.
TZKError VQSThreadEvent::Assign(VQSValueServices* context, VQSObject* source) {
    VQSObject* value = GetRealObject(source);
    if (value == nullptr || value->GetTypeTag() != kQSTypeInteger)
        return "定義されていない ThreadEvent への代入です";
    if (static_cast<VQSInteger*>(value)->GetValue() != 0) {
        SetSync();
    } else {
        ResetSync();
    }
    // Reached only when the value was accepted; after the error return above, the source has not
    // been freed here.
    context->FreeObject(source);
    return nullptr;
}

TZKError VQSThreadEvent::UnaryOperate(VQSValueServices*, std::int32_t) {
    return "定義されていない ThreadEvent の単項演算子です";
}

TZKError VQSThreadEvent::BinaryOperate(VQSValueServices*, std::int32_t, VQSObject*) {
    return "定義されていない ThreadEvent の演算子です";
}

TZKError VQSThreadEvent::Compare(VQSValueServices*, std::int32_t*, std::int32_t, VQSObject*) {
    return "定義されていない ThreadEvent の比較です";
}

TZKError VQSThreadEvent::GetMemberFunctionIndex(VQSValueServices*, std::int32_t* number,
                                                const char16_t* name) {
    return FindMemberFunction(VQurelloScript::GetMemberTable(kQSMembersThreadEvent), number, name,
                              "定義されていない Thread のメンバ関数への参照です");
}

TZKError VQSThreadEvent::CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                            VQSElementArray* arguments) {
    // The handlers are in the order Create, Delete, Wait, Set, Reset, Value, and the number picks
    // among them, so a reordering here must go along with the member table used for the name
    // lookup.
    static constexpr VQSMemberHandler<VQSThreadEvent, VQSContext> kHandlers[] = {
        &VQSThreadEvent::MemberCreate, &VQSThreadEvent::MemberDelete, &VQSThreadEvent::MemberWait,
        &VQSThreadEvent::MemberSet,    &VQSThreadEvent::MemberReset,  &VQSThreadEvent::MemberValue,
    };
    return CallMemberHandler(this, kHandlers, VQSContext::Of(context), number, arguments,
                             "定義されていない Thread のメンバ関数を呼び出しています");
}

TZKError VQSThreadEvent::Save(TZKFileObject* file, VQSValueServices*) {
    return WriteRecordInt32(file, state_.load()) ? nullptr : kSaveFailed;
}

TZKError VQSThreadEvent::Load(TZKFileObject* file, VQSValueServices*) {
    // Dropping the old event first means a failed read leaves the object without one; it is also
    // needed because CreateSync refuses to replace an existing event.
    DeleteSync();
    std::int32_t state = kNoEvent;
    if (!ReadRecordInt32(file, &state)) return kReadFailed;
    // A stored -1 leaves the object without an event, 0 makes an unsignalled one and 1 a signalled
    // one.
    if (state >= 0) CreateSync(state != 0);
    return nullptr;
}

std::int32_t VQSThreadEvent::DumpObject(VStreamBuffer* buffer, std::int32_t, VQSValueServices*) {
    const std::int32_t state = state_.load();
    if (state == kSet) WriteDumpText(buffer, VString("true"));
    if (state == kReset) WriteDumpText(buffer, VString("false"));
    return 0;
}

VQSThreadEvent::EventHandle VQSThreadEvent::MakeEvent(bool signalled) {
    // The non-throwing new turns a failed allocation of the event into an empty handle, which
    // CreateSync and the mutex's Load test for.
    auto* event = new (std::nothrow) platform::Event(true, signalled);
    return EventHandle(event);
}

VQSThreadEvent::EventHandle VQSThreadEvent::GetEvent() const {
    VQSGlobalLock lock;
    return event_;
}

std::int32_t VQSThreadEvent::CreateSync(bool flag) {
    VQSGlobalLock lock;
    // An existing event keeps its state: a second Create returns 1 and ignores its flag.
    if (event_) return 1;
    event_ = MakeEvent(flag);
    if (!event_) return 1;
    state_.store(flag ? kSet : kReset);
    return 0;
}

std::int32_t VQSThreadEvent::DeleteSync() {
    VQSGlobalLock lock;
    // Gives up only this object's share of the event; a thread inside WaitSync still holds its own
    // copy.
    event_.reset();
    state_.store(kNoEvent);
    return 0;
}

void VQSThreadEvent::SetSync() {
    VQSGlobalLock lock;
    if (!event_) return;
    event_->Set();
    state_.store(kSet);
}

void VQSThreadEvent::ResetSync() {
    VQSGlobalLock lock;
    if (!event_) return;
    event_->Reset();
    state_.store(kReset);
}

std::int32_t VQSThreadEvent::WaitSync(std::uint32_t timeoutMs, VQSContext* context) {
    // GetEvent has released the global lock by the time the wait begins. Holding it while asleep
    // would keep SetSync from ever signalling the event.
    const EventHandle event = GetEvent();
    return context->WaitForObject(event.get(), timeoutMs, 1);
}

std::int32_t VQSThreadEvent::GetValue() const {
    return state_.load();
}

TZKError VQSThreadEvent::MemberCreate(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = VQSContext::CheckArgumentCount(arguments, 1, 2)) return error;
    std::int32_t flag = 0;
    if (TZKError error = VQSContext::GetArgInteger(&flag, arguments, 1, 0)) return error;
    PushIntegerResult(context, CreateSync(flag != 0));
    return nullptr;
}

TZKError VQSThreadEvent::MemberDelete(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = VQSContext::CheckArgumentCount(arguments, 1, 0)) return error;
    PushIntegerResult(context, DeleteSync());
    return nullptr;
}

TZKError VQSThreadEvent::MemberWait(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = VQSContext::CheckArgumentCount(arguments, 1, 2)) return error;
    std::int32_t timeout = -1;
    if (TZKError error = VQSContext::GetArgInteger(&timeout, arguments, 1, -1)) return error;
    // The initial -1 converts to 4294967295, the largest unsigned 32-bit time-out.
    PushIntegerResult(context, WaitSync(static_cast<std::uint32_t>(timeout), context));
    return nullptr;
}

TZKError VQSThreadEvent::MemberSet(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = VQSContext::CheckArgumentCount(arguments, 1, 2)) return error;
    std::int32_t flag = 1;
    if (TZKError error = VQSContext::GetArgInteger(&flag, arguments, 1, 1)) return error;
    // On a mutex the two branches differ from an event's: non-zero reaches an empty SetSync, while
    // zero gives up one level of ownership.
    if (flag != 0) {
        SetSync();
    } else {
        ResetSync();
    }
    PushIntegerResult(context, 0);
    return nullptr;
}

TZKError VQSThreadEvent::MemberReset(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = VQSContext::CheckArgumentCount(arguments, 1, 0)) return error;
    ResetSync();
    PushIntegerResult(context, 0);
    return nullptr;
}

TZKError VQSThreadEvent::MemberValue(VQSContext* context, VQSElementArray* arguments) {
    if (TZKError error = VQSContext::CheckArgumentCount(arguments, 1, 0)) return error;
    PushIntegerResult(context, GetValue());
    return nullptr;
}

VQSThreadMutex::~VQSThreadMutex() = default;

const char16_t* VQSThreadMutex::GetTypeName() const {
    return u"ThreadMutex";
}

VQSObject* VQSThreadMutex::QueryType(const char16_t* name) {
    if (name != nullptr && CompareWideText(name, u"ThreadEvent") == 0) return this;
    return VQSObject::QueryType(name);
}

VQSObject* VQSThreadMutex::Duplicate() {
    return new VQSThreadMutex;
}

// Replaces the event's assignment, through which a plain 0 would release a level of the mutex.
TZKError VQSThreadMutex::Assign(VQSValueServices*, VQSObject*) {
    return "定義されていない ThreadMutex への代入です";
}

std::int32_t VQSThreadMutex::LinkElements() {
    return owner_.LinkElements();
}

// Comes just before the mutex is deleted, possibly under the reference lock, where the global
// lock must not be taken.
void VQSThreadMutex::ReleaseReference(VQSValueServices* context) {
    owner_.ReleaseReference(context);
}

TZKError VQSThreadMutex::CommitAllReference(VQSValueServices* context) {
    VQSGlobalLock lock;
    const TZKError error = owner_.CommitAllReference(context);
    // Derived again from the restored reference, since Save does not write the flag. A count above
    // zero without a target then counts as held by a thread that has no Thread object.
    ownedByThread_ = owner_.GetTarget() != nullptr;
    return error;
}

TZKError VQSThreadMutex::Save(TZKFileObject* file, VQSValueServices* context) {
    VQSGlobalLock lock;
    if (!WriteRecordInt32(file, count_.load())) return kSaveFailed;
    return owner_.Save(file, context);
}

TZKError VQSThreadMutex::Load(TZKFileObject* file, VQSValueServices* context) {
    DeleteSync();
    std::int32_t count = -1;
    if (!ReadRecordInt32(file, &count)) return kReadFailed;
    VQSGlobalLock lock;
    // The owner is read even when the count is negative, because Save writes both in every case
    // and the file position must move past it.
    if (owner_.Load(file, context) != nullptr) return MakeErrorCode(kErrorCodeGeneral);
    // A count of -1 means no mutex was there. Otherwise 0 gives a signalled event, and 2 an
    // unsignalled one for a mutex held twice.
    if (count < 0) return nullptr;
    // The owner comes back when the references are committed.
    EventHandle event = MakeEvent(count == 0);
    if (!event) return "オブジェクトを生成できませんでした。";
    SetEvent(std::move(event));
    count_.store(count);
    return nullptr;
}

std::int32_t VQSThreadMutex::DumpObject(VStreamBuffer* buffer, std::int32_t, VQSValueServices*) {
    const std::int32_t count = count_.load();
    if (count >= 0) WriteDumpText(buffer, VString::VStringFromInteger(count, 0));
    return 0;
}

bool VQSThreadMutex::IsOwnedByCaller() const {
    if (count_.load() <= 0) return false;
    VQSObject* identity = CallerIdentity();
    // Taken inside the global lock, never the other way round; it keeps the owner's target steady
    // while it is compared.
    VQSReferenceLock lock;
    // If the owner's Thread object is gone, the flag is still true while the target is null, so no
    // caller passes as the owner.
    if (!ownedByThread_) return identity == nullptr;
    return identity != nullptr && owner_.GetTarget() == identity;
}

// The caller must have made sure that the mutex exists and is free. Going from 0 to 1 resets the
// event and binds the owner.
void VQSThreadMutex::Acquire() {
    VQSObject* identity = CallerIdentity();
    if (count_.load() == 0) {
        EventUnderLock()->Reset();
        owner_.LinkTarget(identity, VQurelloScript::GetMainContext());
        ownedByThread_ = identity != nullptr;
    }
    count_.fetch_add(1);
}

std::int32_t VQSThreadMutex::CreateSync(bool owned) {
    VQSGlobalLock lock;
    if (EventUnderLock()) return 1;
    // Made signalled, as for a free mutex; when owned is true, Acquire resets it at once and the
    // count becomes 1.
    EventHandle event = MakeEvent(true);
    if (!event) return 1;
    SetEvent(std::move(event));
    count_.store(0);
    owner_.LinkTarget(nullptr, nullptr);
    ownedByThread_ = false;
    if (owned) Acquire();
    return 0;
}

std::int32_t VQSThreadMutex::DeleteSync() {
    VQSGlobalLock lock;
    // Does not ask who holds the mutex. The count of -1 set next makes IsOwnedByCaller false for
    // everyone.
    SetEvent(nullptr);
    count_.store(-1);
    owner_.LinkTarget(nullptr, nullptr);
    ownedByThread_ = false;
    return 0;
}

// Empty on purpose of the invariant: the event follows the count, and signalling it by hand would
// show a held mutex as free.
void VQSThreadMutex::SetSync() {}

void VQSThreadMutex::ResetSync() {
    VQSGlobalLock lock;
    if (!IsOwnedByCaller()) return;
    // With a count of 2 the first call leaves 1 and returns; the second reaches 0, unbinds the
    // owner and signals the event. A caller that is not the owner has already returned without
    // changing anything.
    if (count_.fetch_sub(1) - 1 > 0) return;
    owner_.LinkTarget(nullptr, nullptr);
    ownedByThread_ = false;
    EventUnderLock()->Set();
}

// The event is signalled exactly while the mutex is free: a waiter that wakes takes the mutex
// under the global lock unless another took it first, and then sleeps again.
std::int32_t VQSThreadMutex::WaitSync(std::uint32_t timeoutMs, VQSContext* context) {
    EventHandle event;
    {
        VQSGlobalLock lock;
        // The owner must not wait: the event stays reset while the mutex is held, so it would be
        // waiting for itself.
        if (IsOwnedByCaller()) {
            count_.fetch_add(1);
            return 0;
        }
        // This copy keeps the event alive through the wait, so a newly made event cannot have the
        // same address and the comparison after waking tells the two apart.
        event = EventUnderLock();
    }
    // Without a mutex only the break event ends the wait.
    if (!event) return context->WaitForObject(nullptr, timeoutMs, 1);
    const std::uint32_t start = platform::GetTickCount();
    for (;;) {
        const std::int32_t result = context->WaitForObject(event.get(), timeoutMs, 1);
        // Failure, break and time-out go straight back to the caller, with the mutex not taken.
        if (result != 0) return result;
        {
            VQSGlobalLock lock;
            // The mutex was deleted (or made anew) while this thread waited.
            if (EventUnderLock() != event) return 1;
            // A manual-reset event can wake several waiters at once. The first to get the lock
            // finds 0 and takes the mutex; the next finds 1 and goes round again.
            if (count_.load() == 0) {
                Acquire();
                return 0;
            }
        }
        // Reached only after losing the mutex to another thread. Without this check, repeated
        // losses could keep a timed wait going; a time-out of 0 ends here with 4.
        if (timeoutMs != platform::kInfinite && platform::GetTickCount() - start >= timeoutMs) return 4;
    }
}

std::int32_t VQSThreadMutex::GetValue() const {
    return count_.load();
}
