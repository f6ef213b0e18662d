// The Hash: tag names (UTF-16, exact order) mapped to script values, kept sorted; the position of
// an entry is its element number. Native code reads and fills parameter records through the typed
// accessors. The Structure derives from it and keeps its members in the same store.
#pragma once
#include <cstdint>

#include "script/runtime/values/qs_plugin_faces.h"
#include "script/runtime/values/qs_object.h"
#include "script/runtime/values/qs_tag_entry.h"

class VWideString;

class VQSHash : public VQSObject {
    TZK_DECLARE_CLASS(VQSHash, VQSObject)
public:
    VQSHash();
    ~VQSHash() override;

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
    // "VQS_HASH_INTERFACE" (exactly) gives the Hash's table, also for a structure; other names as
    // the base.
    void* GetInterface(const char16_t* name) override;

    // Adds a copy of every entry of the source that has a value, each at its sorted place.
    void CopyFrom(const VQSHash& source);
    // Deletes every entry (the default element stays).
    void RemoveAllEntries();
    // Deletes the old default element and takes ownership of the new one (null: none).
    void SetDefaultElement(VQSObject* element);

    // Typed accessors for native code; none fails: absence and other types give the default.
    std::int32_t GetInteger(const char16_t* tag, std::int32_t defaultValue) const;
    double GetReal(const char16_t* tag, double defaultValue) const;
    VWideString& GetString(VWideString& out, const char16_t* tag, const char16_t* defaultText) const;
    void SetInteger(const char16_t* tag, std::int32_t value);
    void SetReal(const char16_t* tag, double value);
    void SetString(const char16_t* tag, const char16_t* text);

    VQSTagEntryArray& GetEntries() { return entries_; }
    const VQSTagEntryArray& GetEntries() const { return entries_; }
    // The value stored under the tag (null when absent or without value).
    VQSObject* FindValue(const char16_t* tag) const;

private:
    // Members: GetLength, IsEmpty, GetTagName, FindTagIndex, OrderIndex, Remove, RemoveAll,
    // SetDefaultElement.
    TZKError MemberGetLength(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberIsEmpty(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberGetTagName(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberFindTagIndex(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberOrderIndex(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberRemove(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberRemoveAll(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberSetDefaultElement(VQSValueServices* context, VQSElementArray* arguments);

    VQSTagEntryArray entries_;  // values are VQSObject
    VQSObject* defaultElement_ = nullptr;
    VQSInterfaceTable<VQSHash, VQS_HASH_INTERFACE> interfaceTable_;
};
