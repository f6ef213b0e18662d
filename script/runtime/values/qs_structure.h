// An instance of a script-defined type: named members (the Hash's store), a type name from which
// the image's functions for it are named ("Type::Type" constructor, "Type::member", and the
// overloads "Type::@Move", "::@UnaryOperate", "::@Operate", "::@Compare"), the declaration order of
// its members and an optional parent instance held as the member "parent". Type tag 0.
#pragma once
#include <cstdint>

#include "foundation/text/wide_string.h"
#include "script/runtime/values/qs_hash.h"
#include "script/runtime/values/qs_str_tag_array.h"

class VQSStructure : public VQSHash {
    TZK_DECLARE_CLASS(VQSStructure, VQSHash)
public:
    VQSStructure();
    explicit VQSStructure(const char16_t* typeName);
    ~VQSStructure() override;

    const char16_t* GetTypeName() const override;
    VQSObject* QueryType(const char16_t* name) override;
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
    TZKError Save(TZKFileObject* file, VQSValueServices* context) override;
    TZKError Load(TZKFileObject* file, VQSValueServices* context) override;
    std::int32_t DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices* context) override;

    // Adds or replaces a member, taking ownership of the value (deleted when it cannot be
    // stored); the name is appended to the declaration list; a member named "parent" becomes the
    // parent link.
    TZKError SetMember(const char16_t* name, VQSObject* value);

    // Finds the parent link again after members were removed from the store.
    void UpdateParentLink();

    VWideString& GetTypeNameString() { return typeName_; }
    VQSObject* GetParent() const { return parent_; }
    const VQSStrTagArray& GetDeclarations() const { return declarations_; }

private:
    // Copies every member that has a value, the declaration list and the parent link of the
    // source into this structure, which has none of them yet. False without memory: this
    // structure is left empty.
    bool CopyMembers(const VQSStructure& source);

    VWideString typeName_;
    VQSStrTagArray declarations_;
    VQSObject* parent_ = nullptr;  // owned by the "parent" member entry
};
