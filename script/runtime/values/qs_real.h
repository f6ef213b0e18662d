// The Real: one IEEE double, with the elementary functions as members.
#pragma once
#include "script/runtime/plugin/plugin_tables.h"
#include "script/runtime/values/qs_object.h"

class VQSReal : public VQSObject {
    TZK_DECLARE_CLASS(VQSReal, VQSObject)
public:
    explicit VQSReal(double value = 0.0);

    const char16_t* GetTypeName() const override;
    VQSObject* Duplicate() override;
    TZKError Assign(VQSContext* context, VQSObject* source) override;
    TZKError UnaryOperate(VQSContext* context, std::int32_t code) override;
    TZKError BinaryOperate(VQSContext* context, std::int32_t code, VQSObject* right) override;
    TZKError Compare(VQSContext* context, std::int32_t* result, std::int32_t code, VQSObject* right) override;
    TZKError GetMemberFunctionIndex(VQSContext* context, std::int32_t* number, const char16_t* name) override;
    TZKError CallMemberFunction(VQSContext* context, std::int32_t number,
                                VQSElementArray* arguments) override;
    TZKError Save(TZKFileObject* file, VQSContext* context) override;
    TZKError Load(TZKFileObject* file, VQSContext* context) override;
    std::int32_t DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSContext* context) override;
    // "VQS_REAL_INTERFACE" (any case) gives the Real's table; other names as the base.
    void* GetInterface(const char16_t* name) override;

    double GetValue() const { return value_; }
    void SetValue(double value) { value_ = value; }

private:
    // Members: Pi, Abs, Log, Power, Sqrt, Sin, Cos, Tan, ASin, ACos, ATan.
    TZKError MemberPi(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberAbs(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberLog(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberPower(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSqrt(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberSin(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberCos(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberTan(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberASin(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberACos(VQSContext* context, VQSElementArray* arguments);
    TZKError MemberATan(VQSContext* context, VQSElementArray* arguments);

    double value_;
    VQSInterfaceTable<VQSReal, VQS_REAL_INTERFACE> interfaceTable_;
};
