// The base of every script value and script-visible object. The virtual machine never looks inside
// a value: it works through the 25 operations below (slots 0-3 are TZKObject's). Operations return
// null on success or a Shift-JIS message; they never throw.
//
// Ownership: a value has exactly one holder (a variable slot, a container element, a context's
// pool, or a reference that owns it). Operands that Assign and BinaryOperate consume go back to
// the context's pools on success (VQSValueServices::FreeObject) and stay with the caller on failure.
#pragma once
#include <atomic>
#include <cstdint>

#include "foundation/core/error.h"
#include "foundation/object/object.h"
#include "script/runtime/values/qs_types.h"

class TZKFileObject;
class VStreamBuffer;
class VQSValueServices;
class VQSElementArray;
class VQSReference;

class VQSObject : public TZKObject {
    TZK_DECLARE_CLASS(VQSObject, TZKObject)
public:
    VQSObject() = default;
    // Tells the referrers, deletes the operation result and the plug-in block, marks the object
    // destroyed (type tag -1).
    ~VQSObject() override;
    VQSObject(const VQSObject&) = delete;
    VQSObject& operator=(const VQSObject&) = delete;

    // Slot 4: the script type name ("Integer", "Array", "File", ...).
    virtual const char16_t* GetTypeName() const = 0;
    // Slot 5: this when the type name equals the name exactly (case-sensitive), else null.
    virtual VQSObject* QueryType(const char16_t* name);
    // Slot 6: a new object of the same type and value, owned by the caller.
    virtual VQSObject* Duplicate() = 0;
    // Slots 7-10: value operations (see the calling contract above).
    virtual TZKError Assign(VQSValueServices* context, VQSObject* source) = 0;
    virtual TZKError UnaryOperate(VQSValueServices* context, std::int32_t code) = 0;
    virtual TZKError BinaryOperate(VQSValueServices* context, std::int32_t code, VQSObject* right) = 0;
    // Writes -1 (true) or 0 (false) into the result; codes outside 0-5 leave it unwritten.
    virtual TZKError Compare(VQSValueServices* context, std::int32_t* result, std::int32_t code,
                             VQSObject* right) = 0;
    // Slots 11-13: element access of containers.
    virtual TZKError GetElementIndex(std::int32_t* index, VQSObject* indexObject);
    virtual VQSObject* GetElementAt(std::int32_t index);  // not owned by the caller
    // Takes ownership of the object; returns what the container now holds at the index, or null
    // (then the caller keeps the object).
    virtual VQSObject* SetElementAt(std::int32_t index, VQSObject* object);
    // Slots 14-15: member functions by name and number. Element 0 of the arguments is the object
    // whose member is called; the handler delivers its result with VQSValueServices::PushObject.
    virtual TZKError GetMemberFunctionIndex(VQSValueServices* context, std::int32_t* number,
                                            const char16_t* name);
    virtual TZKError CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                        VQSElementArray* arguments);
    // Slots 16-18: reference bookkeeping around saved contexts.
    virtual std::int32_t LinkElements();
    virtual void ReleaseReference(VQSValueServices* context);  // context may be null
    virtual TZKError CommitAllReference(VQSValueServices* context);
    // Slots 19-20: the object's own record (its header is VQSValueServices::SaveObject's).
    virtual TZKError Save(TZKFileObject* file, VQSValueServices* context);
    virtual TZKError Load(TZKFileObject* file, VQSValueServices* context);
    // Slot 21: appends the value's Shift-JIS text; containers write one line per element.
    virtual std::int32_t DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices* context);
    // Slot 22: the notice that an object is being deleted, passed along the referrer list.
    virtual void NotifyDeleted(VQSObject* object);
    // Slot 23: the "VQS_OBJECT" block for plug-in libraries, made on first demand.
    virtual void* GetPluginInterface();
    // Slot 24: "VQS_OBJECT" gives the plug-in table, "VQSObject" this object (case-insensitive);
    // anything else null.
    virtual void* GetInterface(const char16_t* name);

    // Follows a chain of references to the object finally pointed at; null for none.
    static VQSObject* GetRealObject(VQSObject* object) {
        return object != nullptr && object->typeTag_ == kQSTypeReference ? FollowReferences(object) : object;
    }

    std::int32_t GetTypeTag() const { return typeTag_; }
    // The object is exactly the built-in value class that its type tag names (Reference to
    // String), so that a pool may keep it: those classes say so in their constructors, and a
    // class derived from one of them (a Stack, a Global space) says otherwise in its own.
    bool IsPoolable() const { return poolable_; }
    VQSObject* GetContainer() const { return container_; }
    std::int32_t GetContainerIndex() const { return containerIndex_; }
    void SetContainer(VQSObject* container, std::int32_t index) {
        container_ = container;
        containerIndex_ = index;
    }
    // The head of the list of references pointing here (changed only under the reference lock).
    // The head is read and written as an atomic word: a pooled value's holder looks at it without
    // the lock to learn whether anything is to be told (see VQSValueServices::FreeObject).
    VQSReference* GetFirstReferrer() const {
        return std::atomic_ref<VQSReference* const>(firstReferrer_).load(std::memory_order_relaxed);
    }
    void SetFirstReferrer(VQSReference* referrer) {
        std::atomic_ref<VQSReference*>(firstReferrer_).store(referrer, std::memory_order_relaxed);
    }
    // The replacement value an operation left when its result has another type.
    VQSObject* GetOperationResult() const { return operationResult_; }
    // Hands the operation result to the caller and clears the field.
    VQSObject* TakeOperationResult() {
        VQSObject* result = operationResult_;
        operationResult_ = nullptr;
        return result;
    }
    // Replaces the operation result, deleting one that is still there.
    void SetOperationResult(VQSObject* result) {
        if (operationResult_ != nullptr && operationResult_ != result) DeleteOperationResult();
        operationResult_ = result;
    }

protected:
    void SetTypeTag(std::int32_t tag) { typeTag_ = tag; }
    void SetPoolable(bool poolable) { poolable_ = poolable; }
    void DeleteOperationResult();
    void* GetPluginBlock() const { return pluginBlock_; }
    void SetPluginBlock(void* block) { pluginBlock_ = block; }

private:
    // GetRealObject for a reference.
    static VQSObject* FollowReferences(VQSObject* reference);

    std::int32_t typeTag_ = kQSTypeObject;
    bool poolable_ = false;
    VQSObject* container_ = nullptr;
    std::int32_t containerIndex_ = 0;
    alignas(std::atomic_ref<VQSReference*>::required_alignment) VQSReference* firstReferrer_ = nullptr;
    VQSObject* operationResult_ = nullptr;
    void* pluginBlock_ = nullptr;
};

// Casts by class name; null for a null object or another class.
class VQSString;
class VQSArray;
class VQSWindow;
class VQSFile;
VQSString* VQSStringCast(VQSObject* object);
VQSArray* VQSArrayCast(VQSObject* object);
VQSWindow* VQSWindowCast(VQSObject* object);
VQSFile* VQSFileCast(VQSObject* object);
