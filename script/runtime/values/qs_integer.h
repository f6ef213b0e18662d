// The Integer: a signed 64-bit value with a 64-bit width mask that gives Int8 to Uint32 their
// ranges on every store. -1 is true and 0 false throughout the language.
#pragma once
#include <cstdint>

#include "script/runtime/values/qs_plugin_faces.h"
#include "script/runtime/values/qs_object.h"

class VQSInteger : public VQSObject {
    TZK_DECLARE_CLASS(VQSInteger, VQSObject)
public:
    static constexpr std::uint64_t kFullMask = ~std::uint64_t{0};

    explicit VQSInteger(std::int64_t value = 0, std::uint64_t mask = kFullMask);

    const char16_t* GetTypeName() const override;
    VQSObject* Duplicate() override;  // full mask: the width is not copied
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
    TZKError Load(TZKFileObject* file, VQSValueServices* context) override;
    std::int32_t DumpObject(VStreamBuffer* buffer, std::int32_t depth, VQSValueServices* context) override;
    // "VQS_INTEGER_INTERFACE" (any case) gives the Integer's table; other names as the base.
    void* GetInterface(const char16_t* name) override;

    std::int64_t GetValue() const { return value_; }
    // Stores through the mask: the low bits the mask keeps, the rest filled with the sign when
    // bit 63 of the mask is set, else with zeros.
    void SetValue(std::int64_t value) {
        std::uint64_t bits = static_cast<std::uint64_t>(value) & mask_;
        if ((bits >> 63) != 0) bits |= ~mask_;
        value_ = static_cast<std::int64_t>(bits);
    }
    std::uint64_t GetMask() const { return mask_; }
    void SetMask(std::uint64_t mask) { mask_ = mask; }

    // An Integer assigned from a File, or operated with one, takes the File's current 64-bit
    // position. The File object belongs to a higher layer, which installs its position reader
    // here; without one a File reads as 0, the position of a File with no open file.
    using FilePositionReader = std::int64_t (*)(VQSFile* file);
    static void SetFilePositionReader(FilePositionReader reader);

private:
    // Members: Char, Format, Abs, TestBit, SetBit, ResetBit, RotateLeft, RotateRight, ShiftLeft,
    // ShiftRight.
    TZKError MemberChar(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberFormat(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberAbs(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberTestBit(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberSetBit(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberResetBit(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberRotateLeft(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberRotateRight(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberShiftLeft(VQSValueServices* context, VQSElementArray* arguments);
    TZKError MemberShiftRight(VQSValueServices* context, VQSElementArray* arguments);

    std::int64_t value_;
    std::uint64_t mask_;
    VQSInterfaceTable<VQSInteger, VQS_INTEGER_INTERFACE> interfaceTable_;
};
