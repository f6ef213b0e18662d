// The Real: one IEEE double, with the elementary functions as members.
#pragma once
#include "script/runtime/values/qs_plugin_faces.h"
#include "script/runtime/values/qs_object.h"

// Holds one double as a script value that can be assigned, combined, compared, saved and called by
// name. The operators overwrite the held number, whereas the private members compute from it and
// push their result on the context. Those members are reached by number through
// CallMemberFunction, after GetMemberFunctionIndex has turned the name into that number.
class VQSReal : public VQSObject {
    TZK_DECLARE_CLASS(VQSReal, VQSObject)
public:
    explicit VQSReal(double value = 0.0);

    const char16_t* GetTypeName() const override;
    VQSObject* Duplicate() override;
    // Accepts a Real, an Integer or a String, directly or behind a reference, and frees the source
    // on success.
    TZKError Assign(VQSValueServices* context, VQSObject* source) override;
    TZKError UnaryOperate(VQSValueServices* context, std::int32_t code) override;
    TZKError BinaryOperate(VQSValueServices* context, std::int32_t code, VQSObject* right) override;
    TZKError Compare(VQSValueServices* context, std::int32_t* result, std::int32_t code,
                     VQSObject* right) override;
    TZKError GetMemberFunctionIndex(VQSValueServices* context, std::int32_t* number,
                                    const char16_t* name) override;
    TZKError CallMemberFunction(VQSValueServices* context, std::int32_t number,
                                VQSElementArray* arguments) override;
    TZKError Save(TZKFileObject* file, VQSValueServices* context) override;
    // Reads the eight bytes that Save wrote; a failed read keeps the old value.
    TZKError Load(TZKFileObject* file, VQSValueServices* context) override;
    std::int32_t DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices* context) override;
    // "VQS_REAL_INTERFACE" (any case) gives the Real's table; other names as the base.
    void* GetInterface(const char16_t* name) override;

    double GetValue() const { return value_; }
    void SetValue(double value) { value_ = value; }

private:
    // Members: Pi, Abs, Log, Power, Sqrt, Sin, Cos, Tan, ASin, ACos, ATan.
    TZKError MemberPi(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberAbs(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberLog(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberPower(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberSqrt(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberSin(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberCos(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberTan(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberASin(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberACos(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberATan(VQSValueServices* context, VQSElementArray* arguments);

    double value_;
    // GetInterface hands out the address of the table inside this record, so a plug-in's pointer
    // lasts no longer than the Real itself. Each successful request overwrites the table.
    VQSInterfaceTable<VQSReal, VQS_REAL_INTERFACE> interfaceTable_;
};
