// The Reference: the value through which variables and elements are reached. It forwards every
// operation to its target, sits on the target's referrer list so that it is cleared when the
// target goes, may own a value it was given, can stand for an element that does not exist yet
// (container and index without target), and can describe its target as a path from the context's
// stack or global spaces so that saved contexts keep it.
#pragma once
#include <cstdint>

#include "script/runtime/values/qs_assert.h"
#include "script/runtime/values/qs_plugin_faces.h"
#include "script/runtime/values/qs_index_array.h"
#include "script/runtime/values/qs_object.h"
#include "script/runtime/values/qurello_script.h"

class VQSReference : public VQSObject {
    TZK_DECLARE_CLASS(VQSReference, VQSObject)
public:
    // Storage kinds of a saved path.

    VQSReference();
    ~VQSReference() override;

    const char16_t* GetTypeName() const override;
    VQSObject* Duplicate() override;  // DuplicateReference
    TZKError Assign(VQSValueServices* context, VQSObject* source) override;
    TZKError UnaryOperate(VQSValueServices* context, std::int32_t code) override;
    TZKError BinaryOperate(VQSValueServices* context, std::int32_t code, VQSObject* right) override;
    TZKError Compare(VQSValueServices* context, std::int32_t* result, std::int32_t code,
                     VQSObject* right) override;
    TZKError GetElementIndex(std::int32_t* index, VQSObject* indexObject) override;
    VQSObject* GetElementAt(std::int32_t index) override;
    VQSObject* SetElementAt(std::int32_t index, VQSObject* object) override;
    TZKError GetMemberFunctionIndex(VQSValueServices* context, std::int32_t* number,
                                    const char16_t* name) override;
    TZKError CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                VQSElementArray* arguments) override;
    std::int32_t LinkElements() override;
    void ReleaseReference(VQSValueServices* context) override;
    TZKError CommitAllReference(VQSValueServices* context) override;
    TZKError Save(TZKFileObject* file, VQSValueServices* context) override;
    TZKError Load(TZKFileObject* file, VQSValueServices* context) override;
    std::int32_t DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices* context) override;
    void NotifyDeleted(VQSObject* object) override;
    // "VQS_REFERENCE_INTERFACE" (any case) gives the Reference's table; other names as the base.
    void* GetInterface(const char16_t* name) override;

    // Binds the reference to a new target (null unbinds), under the reference lock; see the
    // chain rule: a temporary reference never points at a temporary reference.
    void LinkTarget(VQSObject* target, VQSValueServices* context);
    // LinkTarget for a reference bound to nothing and owning nothing, to a value that is no
    // reference, as every variable load binds one: no chain to follow, nothing to leave or give up.
    void BindFresh(VQSObject* target) {
        QS_ASSERT(target != nullptr && target->GetTypeTag() != kQSTypeReference);
        elementContainer_ = nullptr;
        elementIndex_ = 0;
        VQSReferenceLock lock;
        QS_ASSERT(target_ == nullptr && owned_ == nullptr);
        AttachToTarget(target);
    }
    // Gives the reference the state of a new one, as a pool keeps it: unbound as LinkTarget with
    // null and no context unbinds, and no variable.
    void ResetForPool() {
        {
            VQSReferenceLock lock;
            if (owned_ != nullptr) {
                LinkTarget(nullptr, nullptr);
            } else {
                Unlink();
            }
        }
        elementContainer_ = nullptr;
        elementIndex_ = 0;
        variable_ = false;
    }
    // Leaves the target's referrer list and clears the target.
    void DetachFromTarget();
    // Moves every reference that points at this one over to this one's target.
    void ForwardReferrers();
    // Binds to an element position that may not exist yet.
    void LinkElementPosition(VQSObject* container, std::int32_t index);
    // Fills the path and storage kind of the target relative to the context's spaces.
    TZKError ComputePath(VQSValueServices* context);

    VQSObject* GetTarget() const { return target_; }
    VQSObject* GetOwnedObject() const { return owned_; }
    bool IsVariable() const { return variable_; }
    void SetVariable(bool variable) { variable_ = variable; }
    VQSObject* GetElementContainer() const { return elementContainer_; }
    std::int32_t GetElementIndexValue() const { return elementIndex_; }
    VQSReference* GetNextReferrer() const { return nextReferrer_; }

private:
    // Members: GetType, SetReference, DetachReference, IsIdentity, Duplicate.
    TZKError MemberGetType(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberSetReference(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberDetachReference(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberIsIdentity(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberDuplicate(VQSValueServices* context, VQSElementArray* arguments);

    // The helpers below run under the reference lock.
    // Puts this reference at the head of the object's referrer list and makes it the target.
    void AttachToTarget(VQSObject* object) {
        // A reference is in at most one referrer list, and only a living object keeps one.
        QS_ASSERT(previousReferrer_ == nullptr && nextReferrer_ == nullptr);
        QS_ASSERT(object != nullptr && object->GetTypeTag() != kQSTypeDestroyed);
        target_ = object;
        previousReferrer_ = nullptr;
        nextReferrer_ = object->GetFirstReferrer();
        if (nextReferrer_ != nullptr) nextReferrer_->previousReferrer_ = this;
        object->SetFirstReferrer(this);
    }
    // Leaves the target's referrer list (when it is in it) and clears the target.
    void Unlink() {
        if (previousReferrer_ != nullptr) {
            previousReferrer_->nextReferrer_ = nextReferrer_;
        } else if (target_ != nullptr && target_->GetFirstReferrer() == this) {
            target_->SetFirstReferrer(nextReferrer_);
        }
        if (nextReferrer_ != nullptr) nextReferrer_->previousReferrer_ = previousReferrer_;
        previousReferrer_ = nullptr;
        nextReferrer_ = nullptr;
        target_ = nullptr;
    }
    // An object that its owner gave up passes to a remaining referrer or, when none is left, is
    // released (with a context) and deleted.
    static void PassOnOwnedObject(VQSObject* object, VQSValueServices* context);
    // True when following references from the object leads back to this one.
    bool LeadsHere(VQSObject* object) const;
    // The reference that SetReference and DetachReference work on: down the chain while the
    // current reference is not a variable and its target is a reference.
    VQSReference* GetChainEnd();
    // The reference that owns what the source stands for: the first owner down the chain, else
    // an owner among the final object's referrers; null when none owns it.
    static VQSReference* FindOwner(VQSReference* source);
    // Assignment to an element position whose element does not exist.
    TZKError StoreNewElement(VQSValueServices* context, VQSObject* container, std::int32_t index,
                             VQSObject* source);

    VQSObject* target_ = nullptr;
    VQSObject* owned_ = nullptr;
    bool variable_ = false;
    VQSObject* elementContainer_ = nullptr;
    std::int32_t elementIndex_ = 0;
    VQSReference* nextReferrer_ = nullptr;
    VQSReference* previousReferrer_ = nullptr;
    // The root space of the path; kQSStorageImmediate (0) for none: an owned object, or nowhere.
    VQSStorageClass storageKind_ = kQSStorageImmediate;
    VQSIndexArray path_;  // element indices, root first
    VQSInterfaceTable<VQSReference, VQS_REFERENCE_INTERFACE> interfaceTable_;
};
