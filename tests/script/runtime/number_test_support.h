// Fixtures of the Integer and Real tests: operands of every kind, a stand-in for the File object,
// a file that takes only so many bytes, and member calls with arguments made per case.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core_test_support.h"
#include "foundation/stream/file_object.h"
#include "foundation/text/wide_string.h"
#include "script/runtime/vm/qs_context.h"
#include "script/runtime/values/qs_element_array.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_real.h"
#include "script/runtime/values/qs_reference.h"
#include "script/runtime/values/qs_string.h"

namespace number_test {

constexpr std::uint64_t kInt8 = 0x800000000000007FULL;
constexpr std::uint64_t kInt16 = 0x8000000000007FFFULL;
constexpr std::uint64_t kInt32 = 0x800000007FFFFFFFULL;
constexpr std::uint64_t kUint8 = 0xFFULL;
constexpr std::uint64_t kUint32 = 0xFFFFFFFFULL;
constexpr std::uint64_t kFull = VQSInteger::kFullMask;

// An object of a script class: none of the number types converts it.
class OtherObject : public VQSObject {
public:
    const char16_t* GetTypeName() const override { return u"Other"; }
    VQSObject* Duplicate() override { return new OtherObject; }
    TZKError Assign(VQSValueServices*, VQSObject*) override { return nullptr; }
    TZKError UnaryOperate(VQSValueServices*, std::int32_t) override { return nullptr; }
    TZKError BinaryOperate(VQSValueServices*, std::int32_t, VQSObject*) override { return nullptr; }
    TZKError Compare(VQSValueServices*, std::int32_t*, std::int32_t, VQSObject*) override { return nullptr; }
};

// A stand-in for the script File object of a higher layer: it answers to the File's class name,
// which is how values find a File.
class FileStandIn : public VQSObject {
    TZK_DECLARE_CLASS(VQSFile, VQSObject)
public:
    explicit FileStandIn(std::int64_t position) : position_(position) {}
    const char16_t* GetTypeName() const override { return u"File"; }
    VQSObject* Duplicate() override { return new FileStandIn(position_); }
    TZKError Assign(VQSValueServices*, VQSObject*) override { return nullptr; }
    TZKError UnaryOperate(VQSValueServices*, std::int32_t) override { return nullptr; }
    TZKError BinaryOperate(VQSValueServices*, std::int32_t, VQSObject*) override { return nullptr; }
    TZKError Compare(VQSValueServices*, std::int32_t*, std::int32_t, VQSObject*) override { return nullptr; }
    std::int64_t GetPosition() const { return position_; }

    // The position reader that the File's layer installs.
    static std::int64_t ReadPosition(VQSFile* file) {
        return static_cast<FileStandIn*>(static_cast<void*>(file))->position_;
    }

private:
    std::int64_t position_;
};

// The other operand of an operation, made fresh for each case: an Integer, a Real, a String, an
// object of a script class, a File, or a reference bound to nothing.
struct Operand {
    enum Kind { kInteger, kReal, kString, kOther, kFile, kNothing } kind;
    std::int64_t integer = 0;
    double real = 0.0;
    const char16_t* text = nullptr;

    VQSObject* Make() const {
        switch (kind) {
            case kInteger:
                return new VQSInteger(integer);
            case kReal:
                return new VQSReal(real);
            case kString:
                return new VQSString(text);
            case kOther:
                return new OtherObject;
            case kFile:
                return new FileStandIn(3);
            case kNothing:
                return new VQSReference;
        }
        return nullptr;
    }
};

inline Operand I(std::int64_t v) {
    return {Operand::kInteger, v};
}
inline Operand R(double v) {
    return {Operand::kReal, 0, v};
}
inline Operand S(const char16_t* text) {
    return {Operand::kString, 0, 0.0, text};
}
inline Operand Other() {
    return {Operand::kOther};
}
inline Operand File() {
    return {Operand::kFile};
}
inline Operand Nothing() {
    return {Operand::kNothing};
}

// Reads from a copy of the bytes it was given; writes are taken only up to the limit.
class LimitedFile : public TZKFileObject {
public:
    explicit LimitedFile(std::uint32_t writeLimit, std::string bytes = {})
        : limit_(writeLimit), bytes_(std::move(bytes)) {}
    TZKFileObject* Duplicate() override { return nullptr; }
    std::uint32_t Read(void* buffer, std::uint32_t count) override {
        const auto n =
            static_cast<std::uint32_t>(std::min<std::size_t>(count, bytes_.size() - readPosition_));
        std::memcpy(buffer, bytes_.data() + readPosition_, n);
        readPosition_ += n;
        return n;
    }
    std::uint32_t Write(const void* buffer, std::uint32_t count) override {
        const auto n = std::min<std::uint32_t>(count, limit_ - static_cast<std::uint32_t>(written_.size()));
        written_.append(static_cast<const char*>(buffer), n);
        return n;
    }
    std::uint32_t GetLength() override { return static_cast<std::uint32_t>(bytes_.size()); }
    std::uint32_t Seek(std::int32_t, int) override { return 0; }
    std::uint32_t GetPosition() override { return static_cast<std::uint32_t>(readPosition_); }
    const std::string& Written() const { return written_; }

private:
    std::uint32_t limit_;
    std::string bytes_;
    std::size_t readPosition_ = 0;
    std::string written_;
};

inline std::string DumpText(VQSObject& object) {
    return core_test::Dump(object, nullptr);
}

inline std::u16string Text(const VQSString& string) {
    return std::u16string(string.GetText().GetText(), static_cast<std::size_t>(string.GetText().GetLength()));
}

// A member call as the call instruction makes it: element 0 stands for the object, the
// arguments follow (null: an argument slot without a value). The pushed result is handed out.
struct MemberCall {
    TZKError error = nullptr;
    std::unique_ptr<VQSObject> result;

    VQSInteger* Integer() const {
        return result && result->GetTypeTag() == kQSTypeInteger ? static_cast<VQSInteger*>(result.get())
                                                                : nullptr;
    }
    VQSReal* Real() const {
        return result && result->GetTypeTag() == kQSTypeReal ? static_cast<VQSReal*>(result.get()) : nullptr;
    }
    VQSString* String() const {
        return result && result->GetTypeTag() == kQSTypeString ? static_cast<VQSString*>(result.get())
                                                               : nullptr;
    }
};

inline MemberCall CallMember(VQSContext& context, VQSObject& object, const char16_t* name,
                             const std::vector<VQSObject*>& arguments) {
    MemberCall call;
    VQSElementArray elements;
    elements.Add(object.Duplicate());
    for (VQSObject* argument : arguments) elements.Add(argument);
    std::int32_t number = -1;
    call.error = object.GetMemberFunctionIndex(&context, &number, name);
    if (call.error != nullptr) return call;
    const std::int32_t height = context.GetStack().GetHeight();
    call.error = object.CallMemberFunction(&context, number, &elements);
    if (context.GetStack().GetHeight() > height) call.result.reset(context.PopObject());
    return call;
}

// Integer arguments for a member call.
inline std::vector<VQSObject*> Integers(const std::vector<std::int64_t>& values) {
    std::vector<VQSObject*> objects;
    for (const std::int64_t value : values) objects.push_back(new VQSInteger(value));
    return objects;
}

}  // namespace number_test
