// The Array: an owning, ordered container of script objects indexed from 0, whose slots may be
// empty. The stack and the global spaces are Arrays too and share its element store, element
// access, reference bookkeeping, save record and dump form.
#pragma once
#include <cstdint>

#include "script/runtime/values/qs_element_array.h"
#include "script/runtime/values/qs_plugin_faces.h"
#include "script/runtime/values/qs_object.h"

class VQSArray : public VQSObject {
    TZK_DECLARE_CLASS(VQSArray, VQSObject)
public:
    VQSArray();
    ~VQSArray() override;

    const char16_t* GetTypeName() const override;
    VQSObject* Duplicate() override;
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
    // "VQS_ARRAY_INTERFACE" (exactly) gives the Array's table, also for the stack and the global
    // spaces; other names as the base.
    void* GetInterface(const char16_t* name) override;

    VQSElementArray& GetElements() { return elements_; }
    const VQSElementArray& GetElements() const { return elements_; }
    // Appends Duplicates of the source's elements [start, start + count) (count -1: to the end);
    // empty slots stay empty. All or nothing; the source may be this array.
    bool AppendCopies(const VQSArray& source, std::int32_t start = 0, std::int32_t count = -1);
    // Deletes every element (last first) and removes the slots.
    void RemoveAllElements();
    // Deletes every element and takes over the given ones instead; false, with nothing changed,
    // when memory runs out.
    bool ReplaceElements(VQSElementArray& replacement);

protected:
    // Members shared with the spaces: the element count as a new Integer.
    TZKError MemberGetLength(VQSValueServices* context, VQSElementArray* arguments);

private:
    // Members: GetLength, IsEmpty, Find, Swap, Insert, Remove, Detach, Merge.
    TZKError MemberIsEmpty(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberFind(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberSwap(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberInsert(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberRemove(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberDetach(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberMerge(VQSValueServices* context, VQSElementArray* arguments);

    // Appends Duplicates of the source's elements [start, start + count) to the target; false
    // when memory runs out or when the source is already being copied (it holds itself).
    static bool CopyElements(VQSElementArray& target, const VQSArray& source, std::int32_t start = 0,
                             std::int32_t count = -1);

    VQSElementArray elements_;
    mutable bool copying_ = false;  // set while CopyElements reads this array
    VQSInterfaceTable<VQSArray, VQS_ARRAY_INTERFACE> interfaceTable_;
};
