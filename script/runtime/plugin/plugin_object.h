// An object whose operations a plug-in library supplies. The library makes it through the
// callback table's CreatePluginObject and fills the entries of its "VQS_OBJECT" table with its own
// functions before the object is used; every operation then calls the entry of that table, with
// the context as its callback table and objects as their tables, inside a guard against processor
// faults: a fault in the library gives the operation's own message (or nothing) and the virtual
// machine goes on. Entries the library leaves alone answer as an object that can do nothing.
// Type tag 0; the class answers to the name of its base.
#pragma once
#include <cstdint>

#include "script/runtime/plugin/plugin_interface.h"
#include "script/runtime/values/qs_object.h"

class VQSPluginObject : public VQSObject {
public:
    // Makes the block at once, with the entries of an object that can do nothing.
    VQSPluginObject();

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
    // The arguments reach the library as tables (null for empty ones) and stay the array's.
    TZKError CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                VQSElementArray* arguments) override;
    std::int32_t LinkElements() override;
    void ReleaseReference(VQSValueServices* context) override;
    TZKError CommitAllReference(VQSValueServices* context) override;
    // The file reaches the library as a stream table lent for the call.
    TZKError Save(TZKFileObject* file, VQSValueServices* context) override;
    TZKError Load(TZKFileObject* file, VQSValueServices* context) override;
    // The library writes its text into a memory file, whose bytes are then appended; 1 when the
    // library failed.
    std::int32_t DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices* context) override;
    // The block, made again with the do-nothing entries when it is missing.
    void* GetPluginInterface() override;

private:
    VQS_OBJECT* GetTable() const;
};
