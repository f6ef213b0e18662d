// A named variable space: the image's global variables and static data objects, and the base of
// other subsystems' named object spaces. Variable number = position, in order of definition.
// Type tag 2, an Array.
#pragma once
#include <cstdint>

#include "script/runtime/values/qs_array.h"
#include "script/runtime/values/qs_str_tag_array.h"

class VQSGlobal : public VQSArray {
    TZK_DECLARE_CLASS(VQSGlobal, VQSArray)
public:
    VQSGlobal();
    ~VQSGlobal() override;

    const char16_t* GetTypeName() const override;
    VQSObject* Duplicate() override;
    TZKError Assign(VQSValueServices* context, VQSObject* source) override;
    TZKError UnaryOperate(VQSValueServices* context, std::int32_t code) override;
    TZKError BinaryOperate(VQSValueServices* context, std::int32_t code, VQSObject* right) override;
    TZKError Compare(VQSValueServices* context, std::int32_t* result, std::int32_t code,
                     VQSObject* right) override;
    TZKError GetElementIndex(std::int32_t* index, VQSObject* indexObject) override;
    TZKError GetMemberFunctionIndex(VQSValueServices* context, std::int32_t* number,
                                    const char16_t* name) override;
    TZKError CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                VQSElementArray* arguments) override;
    TZKError Save(TZKFileObject* file, VQSValueServices* context) override;
    TZKError Load(TZKFileObject* file, VQSValueServices* context) override;
    std::int32_t DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices* context) override;

    // Appends the value as the next variable (number = previous count) with a copy of the name
    // (null stays null); the space owns the value.
    TZKError AddVariable(const char16_t* name, VQSObject* value);
    // Deletes every variable (last first) and every name.
    void RemoveAll();

    std::int32_t GetCount() const { return GetElements().GetCount(); }
    const VQSStrTagArray& GetNames() const { return names_; }
    VQSStrTagArray& GetNames() { return names_; }

private:
    TZKError MemberGetTagName(VQSValueServices* context, VQSElementArray* arguments);

    VQSStrTagArray names_;
};

VQSGlobal* VQSGlobalCast(VQSObject* object);
