/*
 * Supplies the behaviour a script value has unless its class overrides it, and the teardown common
 * to all of them. Element and member lookups fail with a message or null, and saving and loading
 * are refused. Deletion and ReleaseReference both take the reference lock, notify the head of the
 * referrer list and then empty the list.
 */
#include "script/runtime/values/qs_object.h"

#include "script/runtime/values/qs_assert.h"
#include "script/runtime/values/qs_plugin_faces.h"
#include "script/runtime/values/qs_reference.h"
#include "script/runtime/values/qs_result_values.h"
#include "script/runtime/values/qurello_script.h"

namespace {

constexpr const char* kUndefinedElement = "定義されていない要素参照です。";
constexpr const char* kUndefinedMember = "定義されていないメンバ関数の呼び出しです。";

}  // namespace

VQSObject::~VQSObject() {
    // The first look avoids the lock for an object without referrers; the head is read again under
    // the lock because it may have changed in between. Derived parts are already destroyed here,
    // so a virtual call on this object no longer reaches their overrides.
    if (GetFirstReferrer() != nullptr) {
        VQSReferenceLock lock;
        if (VQSReference* first = GetFirstReferrer()) first->NotifyDeleted(this);
        SetFirstReferrer(nullptr);
    }
    // Still set only when nobody took the result: TakeOperationResult clears the field as it hands
    // ownership over.
    delete operationResult_;
    operationResult_ = nullptr;
    if (pluginBlock_ != nullptr) {
        QS_ASSERT(GetPluginFaces() != nullptr);  // a block is made only through installed faces
        GetPluginFaces()->releaseObjectBlock(pluginBlock_);
        pluginBlock_ = nullptr;
    }
    typeTag_ = kQSTypeDestroyed;
}

VQSObject* VQSObject::QueryType(const char16_t* name) {
    return name != nullptr && CompareWideText(GetTypeName(), name) == 0 ? this : nullptr;
}

TZKError VQSObject::GetElementIndex(std::int32_t*, VQSObject*) {
    return kUndefinedElement;
}

VQSObject* VQSObject::GetElementAt(std::int32_t) {
    return nullptr;
}

VQSObject* VQSObject::SetElementAt(std::int32_t, VQSObject*) {
    return nullptr;
}

TZKError VQSObject::GetMemberFunctionIndex(VQSValueServices*, std::int32_t* number, const char16_t*) {
    if (number != nullptr) *number = -1;
    return kUndefinedMember;
}

// Fails, yet still pushes an Integer 0 as the call's result when there is a context.
TZKError VQSObject::CallMemberFunction(VQSValueServices* context, std::int32_t, VQSElementArray*) {
    if (context != nullptr) PushIntegerResult(context, 0);
    return kUndefinedMember;
}

std::int32_t VQSObject::LinkElements() {
    return 0;
}

void VQSObject::ReleaseReference(VQSValueServices*) {
    // Nothing to tell when no reference points here. A reference that another thread binds just
    // after the look (the head is an atomic word) binds as it would just after the lock is let go.
    if (GetFirstReferrer() == nullptr) return;
    VQSReferenceLock lock;
    if (VQSReference* first = GetFirstReferrer()) first->NotifyDeleted(this);
    SetFirstReferrer(nullptr);
}

TZKError VQSObject::CommitAllReference(VQSValueServices*) {
    return nullptr;
}

TZKError VQSObject::Save(TZKFileObject*, VQSValueServices*) {
    return "オブジェクトのシリアル化処理が定義されていません。";
}

TZKError VQSObject::Load(TZKFileObject*, VQSValueServices*) {
    return "オブジェクトの再構成処理が定義されていません。";
}

std::int32_t VQSObject::DumpObject(VStreamBuffer*, std::int32_t, VQSValueServices*) {
    return 0;
}

// The object may be another than this one: the notice travels on to whatever refers here. No lock
// is taken, as the callers above already hold it.
void VQSObject::NotifyDeleted(VQSObject* object) {
    if (VQSReference* first = GetFirstReferrer()) first->NotifyDeleted(object);
    SetFirstReferrer(nullptr);
}

// A chain that ends in a reference without a target gives null, not the last reference.
VQSObject* VQSObject::FollowReferences(VQSObject* object) {
    while (object != nullptr && object->GetTypeTag() == kQSTypeReference) {
        object = static_cast<VQSReference*>(object)->GetTarget();
    }
    return object;
}

// Leaves the old pointer in the field; SetOperationResult overwrites it straight after this call.
void VQSObject::DeleteOperationResult() {
    delete operationResult_;
}

VQSString* VQSStringCast(VQSObject* object) {
    return TZKDynamicCast<VQSString>(object, "VQSString");
}

VQSArray* VQSArrayCast(VQSObject* object) {
    return TZKDynamicCast<VQSArray>(object, "VQSArray");
}

// Window and File are script classes of later subsystems: until they exist nothing answers to
// these names.
VQSWindow* VQSWindowCast(VQSObject* object) {
    return TZKDynamicCast<VQSWindow>(object, "VQSWindow");
}

VQSFile* VQSFileCast(VQSObject* object) {
    return TZKDynamicCast<VQSFile>(object, "VQSFile");
}
