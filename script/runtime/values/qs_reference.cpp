/*
 * Implements the value through which scripts reach other values. A reference is bound to a target,
 * stands for an element position that holds nothing yet, or is empty; operators, element access
 * and unknown member functions are passed on to the target. Each target keeps a list of the
 * references bound to it, and one of them may also own it, so releasing an owner hands the object
 * to another referrer or deletes it. Saving turns a binding into a storage class and a path of
 * indexes; Load reads these back, and CommitAllReference must run afterwards to bind them again.
 */
#include "script/runtime/values/qs_reference.h"

#include <cstdint>

#include "foundation/text/narrow_string.h"
#include "foundation/stream/stream_buffer.h"
#include "script/runtime/values/qs_assert.h"
#include "script/runtime/values/qs_member_table.h"
#include "script/runtime/values/qs_record_io.h"
#include "script/runtime/values/qs_result_values.h"
#include "script/runtime/values/qs_str_tag_array.h"
#include "script/runtime/values/qs_element_array.h"
#include "script/runtime/values/qs_value_services.h"
#include "script/runtime/values/qurello_script.h"

namespace {

constexpr const char* kNoTargetUnary = "参照先のないオブジェクトに対して単項演算子を実行しようとしています。";
constexpr const char* kNoTargetBinary =
    "参照先のないオブジェクトに対して二項演算子を実行しようとしています。";
constexpr const char* kNoTargetCompare =
    "参照先のないオブジェクトに対して比較演算子を実行しようとしています。";
constexpr const char* kNoTargetElement =
    "参照先のないオブジェクトに対してメンバ変数を参照しようとしています。";
constexpr const char* kNoTargetMember =
    "参照先のないオブジェクトに対してメンバ関数を呼び出そうとしています。";
constexpr const char* kOutsideStorage = "記憶クラスにないオブジェクトを参照しています。";
constexpr const char* kBadStorage = "不正な記憶クラスです。";
constexpr const char* kTargetMissing = "参照先オブジェクトが見つかりません。";
constexpr const char* kDataReadFailed = "データの読み込みに失敗しました。";
constexpr const char* kSaveFailed = "オブジェクトの保存に失敗しました。";
constexpr const char* kNotCreated = "オブジェクトを生成できませんでした。";
constexpr const char* kUndefinedElement = "定義されていない要素参照です。";

// GetType, SetReference, DetachReference, IsIdentity, Duplicate.
constexpr std::int32_t kOwnMemberCount = 5;

// An operand that an operation consumed goes back to the pool of the context, when there is one.
void ReleaseOperand(VQSValueServices* context, VQSObject* object) {
    // The caller must not touch the object after this call, whichever way it goes.
    if (context != nullptr) {
        context->FreeObject(object);
    } else {
        delete object;
    }
}

void AppendNarrow(VStreamBuffer* buffer, const VString& text) {
    buffer->Write(text.GetText(), static_cast<std::uint32_t>(text.GetLength()));
}

void AppendTypeName(VStreamBuffer* buffer, const VQSObject* object) {
    AppendNarrow(buffer, VString::VStringFromWideText(object->GetTypeName(), -1));
}

}  // namespace

VQSReference::VQSReference() {
    SetTypeTag(kQSTypeReference);
    SetPoolable(true);
}

VQSReference::~VQSReference() {
    // Another thread may be clearing this reference (its target is being deleted): the fields
    // are read under the lock.
    VQSReferenceLock lock;
    // Referrers are moved on while target_ is still set, so they join the target's own list.
    // LinkTarget then finds one of them as the heir of an owned object instead of deleting it. The
    // lock is taken again inside both calls, so it has to allow nesting.
    if (GetFirstReferrer() != nullptr) ForwardReferrers();
    if (target_ != nullptr) LinkTarget(nullptr, nullptr);
}

const char16_t* VQSReference::GetTypeName() const {
    return u"Reference";
}

VQSObject* VQSReference::Duplicate() {
    // A reference that is not a variable is transparent: the caller gets a copy of the value, not
    // another reference. With variable_ set, the copy is a new reference to the same target and
    // does not own it.
    if (target_ != nullptr && !variable_) return target_->Duplicate();
    auto* copy = new VQSReference;
    if (copy == nullptr) return nullptr;
    if (target_ != nullptr) {
        copy->LinkTarget(target_, nullptr);
    } else {
        // The copy keeps the open element position, so an assignment through it can still create
        // the element.
        copy->elementContainer_ = elementContainer_;
        copy->elementIndex_ = elementIndex_;
    }
    return copy;
}

// A bound reference passes the assignment to its target, so the value changes for everyone bound
// to it. An unbound one fills its element position if it has one; otherwise it copies the binding
// of a source reference, or becomes the owner of a plain source without copying it.
TZKError VQSReference::Assign(VQSValueServices* context, VQSObject* source) {
    if (target_ != nullptr) return target_->Assign(context, source);
    if (source == this) return nullptr;
    if (elementContainer_ != nullptr) {
        // Container and index are saved first because LinkTarget clears both fields.
        VQSObject* container = elementContainer_;
        const std::int32_t index = elementIndex_;
        // The element is looked up again, as it may have been created since this reference was
        // given the position. If it exists, the assignment goes into it; if not, a new one is
        // stored.
        VQSObject* element = container->GetElementAt(index);
        LinkTarget(element, context);
        if (element != nullptr) return element->Assign(context, source);
        return StoreNewElement(context, container, index, source);
    }
    if (source == nullptr) return nullptr;
    if (source->GetTypeTag() == kQSTypeReference) {
        auto* reference = static_cast<VQSReference*>(source);
        LinkTarget(reference->target_, context);
        // Copied after LinkTarget, which would have wiped the position.
        elementContainer_ = reference->elementContainer_;
        elementIndex_ = reference->elementIndex_;
        // By now this reference is in the target's list, so a source that owned the value can pass
        // the ownership on when it goes.
        ReleaseOperand(context, source);
        return nullptr;
    }
    VQSReferenceLock lock;
    // The value itself is kept, so the source is not released here. From now on this reference
    // must hand it on or delete it.
    owned_ = source;
    AttachToTarget(source);
    return nullptr;
}

// Stores the source as a new element and binds this reference to it. A plain source goes in as it
// is; from a source reference the owned value is taken over, or the target is copied when no
// reference owns it. A source reference without a target is itself stored.
TZKError VQSReference::StoreNewElement(VQSValueServices* context, VQSObject* container, std::int32_t index,
                                       VQSObject* source) {
    VQSObject* value = source;
    VQSReference* formerOwner = nullptr;
    bool copied = false;
    if (source != nullptr && source->GetTypeTag() == kQSTypeReference) {
        auto* reference = static_cast<VQSReference*>(source);
        VQSObject* original = reference->target_;
        // Null marks that nothing has been taken over yet, which is how the step after the lock
        // knows that a copy is needed.
        value = nullptr;
        {
            // A value is taken over from the reference that owns it rather than copied; the
            // owner stays bound to it as a plain reference.
            VQSReferenceLock lock;
            VQSReference* owner = FindOwner(reference);
            // This is the case of storing an array into one of its own slots. Taking it over would
            // make it its own container, so the real object is copied instead.
            if (owner != nullptr && owner->owned_ == GetRealObject(container)) {
                // An object never goes inside itself: the container gets a copy of its value.
                original = owner->owned_;
            } else if (owner != nullptr) {
                value = owner->owned_;
                // Ownership moves without a copy: the owner leaves the list, drops owned_ and is
                // attached again as an ordinary referrer. It is remembered in formerOwner so that
                // a refused store can be undone.
                owner->Unlink();
                owner->owned_ = nullptr;
                owner->AttachToTarget(value);
                formerOwner = owner;
            }
        }
        if (value == nullptr && original != nullptr) {
            value = original->Duplicate();
            copied = true;
        } else if (original == nullptr) {
            value = source;
        }
    }
    VQSObject* stored = value != nullptr ? container->SetElementAt(index, value) : nullptr;
    if (stored == nullptr) {
        // Nothing went into the container: everything stays as it was.
        if (copied) delete value;
        // The former owner is still bound to the value, so giving back owned_ is enough to restore
        // it.
        if (formerOwner != nullptr) {
            VQSReferenceLock lock;
            formerOwner->owned_ = value;
        }
        // The position was cleared by the caller's LinkTarget. Putting it back lets a later
        // assignment try the same element again.
        elementContainer_ = container;
        elementIndex_ = index;
        // A null source is no error; the reference just goes on standing for the position.
        if (source == nullptr) return nullptr;
        if (value == nullptr) return kNotCreated;
        // An Array takes an element at any index from 0: refusing one means that its slots could
        // not grow.
        if (container->GetTypeTag() == kQSTypeArray && index >= 0) return kNoMemoryText;
        return kUndefinedElement;
    }
    // When the source itself was stored it now belongs to the container and must not be released.
    // Otherwise it was a reference, which has either given up the value or merely been copied
    // from.
    if (value != source) ReleaseOperand(context, source);
    LinkTarget(stored, context);
    return nullptr;
}

// Finds the reference that owns the value behind the source. The walk stops at the first reference
// with an owned object; if the chain ends at a value without one, the value's referrers are
// searched. Null means that no reference owns it, as with an element held by its container.
// StoreNewElement calls this under the lock, as the lists must not change meanwhile.
VQSReference* VQSReference::FindOwner(VQSReference* source) {
    VQSObject* current = source;
    while (current != nullptr && current->GetTypeTag() == kQSTypeReference) {
        auto* reference = static_cast<VQSReference*>(current);
        if (reference->owned_ != nullptr) return reference;
        current = reference->target_;
    }
    if (current == nullptr) return nullptr;
    for (VQSReference* r = current->GetFirstReferrer(); r != nullptr; r = r->nextReferrer_) {
        if (r->owned_ == current) return r;
    }
    return nullptr;
}

TZKError VQSReference::UnaryOperate(VQSValueServices* context, std::int32_t code) {
    if (target_ == nullptr) return kNoTargetUnary;
    const TZKError error = target_->UnaryOperate(context, code);
    // The target is tested again because the operation may have ended the binding. The result is
    // moved up to this reference, where the caller that operated on it will look.
    if (error == nullptr && target_ != nullptr && target_->GetOperationResult() != nullptr) {
        SetOperationResult(target_->TakeOperationResult());
    }
    return error;
}

TZKError VQSReference::BinaryOperate(VQSValueServices* context, std::int32_t code, VQSObject* right) {
    if (target_ == nullptr) return kNoTargetBinary;
    const TZKError error = target_->BinaryOperate(context, code, right);
    if (error == nullptr && target_ != nullptr && target_->GetOperationResult() != nullptr) {
        SetOperationResult(target_->TakeOperationResult());
    }
    return error;
}

TZKError VQSReference::Compare(VQSValueServices* context, std::int32_t* result, std::int32_t code,
                               VQSObject* right) {
    if (target_ == nullptr) return kNoTargetCompare;
    return target_->Compare(context, result, code, right);
}

TZKError VQSReference::GetElementIndex(std::int32_t* index, VQSObject* indexObject) {
    if (target_ == nullptr) return kNoTargetElement;
    return target_->GetElementIndex(index, indexObject);
}

VQSObject* VQSReference::GetElementAt(std::int32_t index) {
    return target_ != nullptr ? target_->GetElementAt(index) : nullptr;
}

// Null means that nothing was stored, so the object still belongs to the caller; StoreNewElement
// relies on this to undo its steps.
VQSObject* VQSReference::SetElementAt(std::int32_t index, VQSObject* object) {
    return target_ != nullptr ? target_->SetElementAt(index, object) : nullptr;
}

TZKError VQSReference::GetMemberFunctionIndex(VQSValueServices* context, std::int32_t* number,
                                              const char16_t* name) {
    const VQSStrTagArray* table = VQurelloScript::GetMemberTable(kQSMembersReference);
    const std::int32_t own = table != nullptr ? table->FindTag(name) : -1;
    // The reference's own names come first and hide equal names of the target. They also work
    // without a target, which SetReference needs.
    if (own >= 0) {
        *number = own;
        return nullptr;
    }
    *number = -1;
    if (target_ == nullptr) return kNoTargetMember;
    const TZKError error = target_->GetMemberFunctionIndex(context, number, name);
    // Target numbers are moved up past the five own ones: a target function numbered 1 is reported
    // as 6, and CallMemberFunction turns 6 back into 1.
    if (error == nullptr) *number += kOwnMemberCount;
    return error;
}

TZKError VQSReference::CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                          VQSElementArray* arguments) {
    static constexpr VQSMemberHandler<VQSReference> kHandlers[] = {
        &VQSReference::MemberGetType,         &VQSReference::MemberSetReference,
        &VQSReference::MemberDetachReference, &VQSReference::MemberIsIdentity,
        &VQSReference::MemberDuplicate,
    };
    // The count is also the shift applied to target numbers, so a handler added without raising it
    // would collide with the target's first function.
    static_assert(sizeof kHandlers / sizeof kHandlers[0] == kOwnMemberCount);
    if (number < kOwnMemberCount)
        return CallMemberHandler(this, kHandlers, context, number, arguments, kNoTargetMember);
    if (target_ == nullptr) return kNoTargetMember;
    return target_->CallMemberFunction(context, number - kOwnMemberCount, arguments);
}

std::int32_t VQSReference::LinkElements() {
    if (owned_ != nullptr) {
        owned_->LinkElements();
        // Index -1 marks the step from a reference into the object it owns. ComputePath collects
        // it like any other index, and CommitAllReference recognises it when it walks the path.
        owned_->SetContainer(this, -1);
    }
    return 0;
}

// Empties the reference but leaves the object itself usable. Referrers are forwarded before
// Unlink, while the target is still known; Unlink comes before the handover, so that this
// reference cannot be chosen as the heir.
void VQSReference::ReleaseReference(VQSValueServices* context) {
    VQSReferenceLock lock;
    ForwardReferrers();
    VQSObject* owned = owned_;
    Unlink();
    owned_ = nullptr;
    elementContainer_ = nullptr;
    elementIndex_ = 0;
    if (owned != nullptr) PassOnOwnedObject(owned, context);
    QS_ASSERT(owned_ == nullptr);
}

// Completes the binding after loading and goes on into the owned value. An owned object only needs
// to be entered in its referrer list; otherwise the loaded path is followed from its storage root.
// The roots must therefore already hold their loaded objects.
TZKError VQSReference::CommitAllReference(VQSValueServices* context) {
    if (owned_ != nullptr) {
        {
            VQSReferenceLock lock;
            bool linked = false;
            // Load sets target_ without joining the list, so the list itself shows whether the
            // link is still to be made. The check also keeps a second commit from entering the
            // reference twice.
            for (VQSReference* r = owned_->GetFirstReferrer(); r != nullptr && !linked;
                 r = r->nextReferrer_) {
                linked = r == this;
            }
            if (!linked) {
                target_ = nullptr;
                AttachToTarget(owned_);
            }
        }
        return owned_->CommitAllReference(context);
    }
    LinkTarget(nullptr, context);
    switch (storageKind_) {
        case kQSStorageImmediate:
            path_.RemoveAll();
            return nullptr;
        case kQSStorageStack:
        case kQSStorageGlobal:
        case kQSStorageData:
            break;
        // Load keeps the storage class as it was read, and an unknown one is refused here.
        default:
            return kBadStorage;
    }
    VQSObject* current = context != nullptr ? context->GetStorageRoot(storageKind_) : nullptr;
    if (current == nullptr) return kTargetMissing;
    const std::int32_t length = path_.GetCount();
    for (std::int32_t i = 0; i < length; ++i) {
        const std::int32_t index = path_.GetAt(i);
        // The position is noted before each lookup, so a missing last element leaves it in place.
        // With the path 2, 5, a missing element 5 leaves a reference that can create it on
        // assignment, while a missing element 2 is an error and clears the position.
        elementContainer_ = current;
        elementIndex_ = index;
        // Undoes the -1 set by LinkElements: the step goes into the owned object, not to an
        // element of the target.
        VQSObject* next = index == -1 && current->GetTypeTag() == kQSTypeReference
                              ? static_cast<VQSReference*>(current)->owned_
                              : current->GetElementAt(index);
        if (next == nullptr) {
            path_.RemoveAll();
            // A missing last element leaves the reference standing for that position.
            if (i == length - 1) return nullptr;
            elementContainer_ = nullptr;
            elementIndex_ = 0;
            return kTargetMissing;
        }
        current = next;
    }
    path_.RemoveAll();
    elementContainer_ = nullptr;
    elementIndex_ = 0;
    VQSReferenceLock lock;
    // A damaged path could lead back to this reference, and such a loop would keep the chain walks
    // from ending.
    if (LeadsHere(current)) return kTargetMissing;
    AttachToTarget(current);
    return nullptr;
}

TZKError VQSReference::Save(TZKFileObject* file, VQSValueServices* context) {
    if (context == nullptr) return kSaveFailed;
    // A target that cannot be reached from a storage root has no path, so the save fails before
    // anything is written.
    if (const TZKError error = ComputePath(context)) return error;
    // The record holds the storage class, the number of indexes, the indexes and then the owned
    // object. A path of 2, 0 thus takes 16 bytes before the object. An owning reference has an
    // empty path, as its value follows directly.
    bool written = WriteRecordInt32(file, storageKind_) && WriteRecordInt32(file, path_.GetCount());
    for (std::int32_t i = 0; written && i < path_.GetCount(); ++i)
        written = WriteRecordInt32(file, path_.GetAt(i));
    path_.RemoveAll();
    if (!written) return kSaveFailed;
    return context->SaveObject(file, owned_);
}

TZKError VQSReference::Load(TZKFileObject* file, VQSValueServices* context) {
    std::int32_t kind = kQSStorageImmediate;
    std::int32_t length = 0;
    ReadRecordInt32(file, &kind);
    ReadRecordInt32(file, &length);
    path_.RemoveAll();
    if (length < 0 || std::uint64_t{static_cast<std::uint32_t>(length)} * 4 > GetRecordBytesLeft(file)) {
        return kDataReadFailed;
    }
    for (std::int32_t i = 0; i < length; ++i) {
        std::int32_t index;
        if (!ReadRecordInt32(file, &index) || path_.Add(index) < 0) {
            path_.RemoveAll();
            return kDataReadFailed;
        }
    }
    // The old binding is dropped only after the whole path has been read, so a damaged path leaves
    // it in place.
    LinkTarget(nullptr, context);
    storageKind_ = static_cast<VQSStorageClass>(kind);
    if (context == nullptr) return kDataReadFailed;
    VQSObject* loaded = nullptr;
    if (const TZKError error = context->LoadObject(file, &loaded)) return error;
    // The loaded value joins its referrer list when the references are committed.
    owned_ = loaded;
    target_ = loaded;
    return nullptr;
}

std::int32_t VQSReference::DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices* context) {
    if (target_ == nullptr) {
        AppendNarrow(buffer, VString("<null>"));
        return 0;
    }
    if (owned_ != nullptr) {
        AppendNarrow(buffer, VString("Type = "));
        AppendTypeName(buffer, owned_);
        AppendNarrow(buffer, VString(" : "));
        owned_->DumpObject(buffer, depth, context);
        return 0;
    }
    // Without a path to a storage root the dump falls back to the type name of the target.
    if (ComputePath(context) != nullptr) {
        AppendNarrow(buffer, VString("Type = "));
        AppendTypeName(buffer, target_);
        return 0;
    }
    static const char* const kRootNames[] = {"", "[stack]", "", "[global]", "[data]"};
    // The table is indexed by the storage class, so its order must follow that enumeration. A
    // target at path 2, 0 of the global storage is shown as "[global][2][0]".
    VString text(kRootNames[storageKind_]);
    for (std::int32_t i = 0; i < path_.GetCount(); ++i) {
        text.AppendChar('[');
        text.Append(VString::VStringFromInteger(path_.GetAt(i), 0));
        text.AppendChar(']');
    }
    // The path is scratch space for dumping and saving; between Load and the commit it carries the
    // loaded path instead.
    path_.RemoveAll();
    AppendNarrow(buffer, text);
    return 0;
}

void VQSReference::NotifyDeleted(VQSObject* object) {
    // One call on the head clears every reference to the object.
    VQSReference* reference = this;
    while (reference != nullptr && reference->target_ == object) {
        // The next referrer is read first because Unlink takes this one out of the list.
        VQSReference* next = reference->nextReferrer_;
        reference->Unlink();
        // The object is already being deleted, so its owner must forget it or it would be deleted
        // a second time.
        if (reference->owned_ == object) reference->owned_ = nullptr;
        reference->elementContainer_ = nullptr;
        reference->elementIndex_ = 0;
        reference = next;
    }
}

// Replaces the present binding, with a null target leaving the reference empty. An object owned so
// far goes to another referrer or is deleted. A refused binding returns without any sign to the
// caller and changes nothing.
void VQSReference::LinkTarget(VQSObject* target, VQSValueServices* context) {
    VQSReferenceLock lock;
    // With nothing to give up and a target that is no reference, neither a loop nor a handover can
    // arise, so the steps below are not needed.
    if (target != nullptr && target_ == nullptr && owned_ == nullptr &&
        target->GetTypeTag() != kQSTypeReference) {
        BindFresh(target);
        return;
    }
    if (target != nullptr && target->GetTypeTag() == kQSTypeReference) {
        auto* current = static_cast<VQSReference*>(target);
        // Skips forward to the last reference of the chain but stops at a variable. If b refers to
        // a and a holds a value, binding to b really binds to a, so a later change of b does not
        // matter here.
        while (!current->variable_ && current->target_ != nullptr &&
               current->target_->GetTypeTag() == kQSTypeReference) {
            current = static_cast<VQSReference*>(current->target_);
        }
        target = current;
    }
    // A binding that would lead back here would make every chain walk endless: it is refused.
    if (target != nullptr && LeadsHere(target)) return;
    VQSObject* owned = owned_;
    // This reference leaves the old list before the handover below, or it could be made heir to
    // the object it is giving up. If the new target is that same object, it has joined the list
    // again by then and the object survives.
    Unlink();
    owned_ = nullptr;
    elementContainer_ = nullptr;
    elementIndex_ = 0;
    if (target != nullptr) AttachToTarget(target);
    // The new target may lie inside the object given up: bound first, this reference hears of
    // its deletion like every other referrer.
    if (owned != nullptr) PassOnOwnedObject(owned, context);
}

void VQSReference::DetachFromTarget() {
    VQSReferenceLock lock;
    Unlink();
}

void VQSReference::ForwardReferrers() {
    VQSReferenceLock lock;
    // The whole list is taken off this reference before the walk, because attaching a referrer
    // elsewhere rewrites the links the walk depends on.
    VQSReference* referrer = GetFirstReferrer();
    SetFirstReferrer(nullptr);
    while (referrer != nullptr) {
        VQSReference* next = referrer->nextReferrer_;
        referrer->previousReferrer_ = nullptr;
        referrer->nextReferrer_ = nullptr;
        referrer->target_ = nullptr;
        referrer->elementContainer_ = nullptr;
        referrer->elementIndex_ = 0;
        // Without a target of its own, this reference leaves its referrers unbound.
        if (target_ != nullptr) referrer->AttachToTarget(target_);
        referrer = next;
    }
}

void VQSReference::LinkElementPosition(VQSObject* container, std::int32_t index) {
    VQSReferenceLock lock;
    // Comes first because LinkTarget clears the position that is set next. It takes the lock a
    // second time on the same thread.
    LinkTarget(nullptr, nullptr);
    elementContainer_ = container;
    elementIndex_ = index;
}

// Finds where the target lies, as a storage class and the indexes from its root. An owning or
// wholly empty reference needs no path and succeeds with the immediate class. An unbound one with
// an element position starts from the container, with that index as the last step.
TZKError VQSReference::ComputePath(VQSValueServices* context) {
    path_.RemoveAll();
    storageKind_ = kQSStorageImmediate;
    if (owned_ != nullptr) return nullptr;
    VQSObject* current = target_;
    if (current == nullptr) {
        if (elementContainer_ == nullptr) return nullptr;
        current = elementContainer_;
        path_.Add(elementIndex_);
    }
    // Indexes are gathered leaf first; a second walker at half speed finds a loop of containers.
    VQSObject* slow = current;
    bool moveSlow = false;
    while (VQSObject* container = current->GetContainer()) {
        path_.Add(current->GetContainerIndex());
        current = container;
        // The slow walker takes one step for every two of the other, so the two can meet only if
        // the containers form a loop; without this check the walk would not end.
        if (moveSlow) slow = slow->GetContainer();
        moveSlow = !moveSlow;
        if (current == slow) {
            path_.RemoveAll();
            return kOutsideStorage;
        }
    }
    // For element 0 of element 2 of the root, the walk collects 0, 2; turning it round gives 2, 0,
    // the order in which CommitAllReference goes down.
    for (std::int32_t i = 0, j = path_.GetCount() - 1; i < j; ++i, --j) path_.Swap(i, j);
    for (const VQSStorageClass kind : {kQSStorageStack, kQSStorageGlobal, kQSStorageData}) {
        // The outermost container must be one of the context's roots. Without a context no root
        // can match and the target counts as outside storage.
        if (context != nullptr && current == context->GetStorageRoot(kind)) {
            storageKind_ = kind;
            return nullptr;
        }
    }
    path_.RemoveAll();
    return kOutsideStorage;
}

TZKError VQSReference::MemberGetType(VQSValueServices* context, VQSElementArray* arguments) {
    if (const TZKError error = VQSValueServices::CheckArgumentCount(arguments, 1, 0)) return error;
    const VQSObject* real = GetRealObject(this);
    PushStringResult(context, real != nullptr ? real->GetTypeName() : u"");
    return nullptr;
}

TZKError VQSReference::MemberSetReference(VQSValueServices* context, VQSElementArray* arguments) {
    if (const TZKError error = VQSValueServices::CheckArgumentCount(arguments, 1, 2)) return error;
    // The end of the chain is bound anew, not this reference, so all references whose chains run
    // through it see the new target. The result is 0 even when LinkTarget refuses the binding.
    GetChainEnd()->LinkTarget(arguments->GetAt(1), context);
    PushIntegerResult(context, 0);
    return nullptr;
}

TZKError VQSReference::MemberDetachReference(VQSValueServices* context, VQSElementArray* arguments) {
    if (const TZKError error = VQSValueServices::CheckArgumentCount(arguments, 1, 0)) return error;
    VQSObject* owned;
    {
        VQSReferenceLock lock;
        VQSReference* end = GetChainEnd();
        // The owned object is taken out before the fields are cleared, so nobody deletes it. Other
        // references bound to it stay bound.
        owned = end->owned_;
        end->Unlink();
        end->owned_ = nullptr;
        end->elementContainer_ = nullptr;
        end->elementIndex_ = 0;
    }
    // The detached object goes to the script as the result. When the reference owned nothing, a
    // new Reference is pushed in its place.
    context->PushObject(owned != nullptr ? owned : context->AllocateObject(kQSTypeReference));
    return nullptr;
}

TZKError VQSReference::MemberIsIdentity(VQSValueServices* context, VQSElementArray* arguments) {
    if (const TZKError error = VQSValueServices::CheckArgumentCount(arguments, 1, 2)) return error;
    // Objects are compared by address, so two separate Reals that both hold 3 are not identical.
    // Two sides that both resolve to null do count as identical.
    PushIntegerResult(context,
                      GetRealObject(arguments->GetAt(1)) == GetRealObject(this) ? kQSTrue : kQSFalse);
    return nullptr;
}

TZKError VQSReference::MemberDuplicate(VQSValueServices* context, VQSElementArray* arguments) {
    if (const TZKError error = VQSValueServices::CheckArgumentCount(arguments, 1, 0)) return error;
    VQSObject* real = GetRealObject(this);
    // Copies the resolved value even for a variable, where Duplicate would give another reference.
    context->PushObject(real != nullptr ? real->Duplicate() : context->AllocateObject(kQSTypeReference));
    return nullptr;
}

// The caller must already have unlinked itself and cleared owned_. If a owned a value to which b
// is also bound, b becomes the owner; with no referrer left, the object is deleted.
void VQSReference::PassOnOwnedObject(VQSObject* object, VQSValueServices* context) {
    if (VQSReference* heir = object->GetFirstReferrer()) {
        heir->owned_ = object;
        return;
    }
    if (context != nullptr) object->ReleaseReference(context);
    delete object;
}

// Also true when the object is this reference itself, so binding to oneself is refused. The walk
// ends because LinkTarget and CommitAllReference use this very check to keep loops out of the
// chains.
bool VQSReference::LeadsHere(VQSObject* object) const {
    while (object != nullptr && object->GetTypeTag() == kQSTypeReference) {
        if (object == this) return true;
        object = static_cast<const VQSReference*>(object)->target_;
    }
    return false;
}

// Follows the same rule as LinkTarget: it stops at a variable or at the last reference before a
// plain value or an empty binding. The result is not null, and a variable gives itself.
VQSReference* VQSReference::GetChainEnd() {
    VQSReference* current = this;
    while (!current->variable_ && current->target_ != nullptr &&
           current->target_->GetTypeTag() == kQSTypeReference) {
        current = static_cast<VQSReference*>(current->target_);
    }
    return current;
}
