// Argument checks and readers of member and global functions. They follow references and work on
// any argument array.
#include <cstdint>

#include "script/runtime/values/qs_element_array.h"
#include "script/runtime/values/qs_value_services.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_real.h"
#include "script/runtime/values/qs_string.h"

namespace {

// 2 to the 63rd is exact as a double, while INT64_MAX would round up to it; hence the upper bound
// is excluded and the lower one included.
constexpr double kTwoTo63 = 9223372036854775808.0;

// The argument at the index followed to its value; null beyond the count.
VQSObject* ArgumentValue(const VQSElementArray* arguments, std::int32_t index) {
    // A null array counts as having no arguments, so the readers below fall back to their
    // defaults.
    return arguments != nullptr ? VQSObject::GetRealObject(arguments->GetAt(index)) : nullptr;
}

// A Real truncated toward zero as the processor converts it: NaN and values outside the 64-bit
// range give the integer indefinite 0x8000000000000000.
std::int64_t TruncateReal(double value) {
    // The test is negated so that NaN, which fails both comparisons, lands here too. The cast
    // below is undefined outside this range; within it, -2.9 gives -2.
    if (!(value >= -kTwoTo63 && value < kTwoTo63)) return INT64_MIN;
    return static_cast<std::int64_t>(value);
}

// The 64-bit value of an Integer or Real argument; false for other types.
bool ReadIntegerArgument(VQSObject* value, std::int64_t* out) {
    // The value must not be null; GetArgInteger64 handles a missing argument before calling. A
    // Real is converted here, ahead of the QueryType step, which would ask it for an Integer.
    if (value->GetTypeTag() == kQSTypeReal) {
        *out = TruncateReal(static_cast<VQSReal*>(value)->GetValue());
        return true;
    }
    if (value->GetTypeTag() != kQSTypeInteger) value = value->QueryType(u"Integer");
    // The tag is tested again after QueryType because the static_cast below relies on it.
    if (value == nullptr || value->GetTypeTag() != kQSTypeInteger) return false;
    *out = static_cast<VQSInteger*>(value)->GetValue();
    return true;
}

constexpr const char* kNotInteger = "整数型引数に不正な型のオブジェクトが渡されました。";

}  // namespace

TZKError VQSValueServices::CheckArgumentCount(const VQSElementArray* arguments, std::int32_t minimum,
                                              std::int32_t maximum) {
    const std::int32_t count = arguments != nullptr ? arguments->GetCount() : 0;
    // A maximum of 0 asks for an exact count: minimum 2 accepts just 2, and minimum 0 accepts no
    // arguments. An optional range such as 1 to 3 needs both bounds.
    if (maximum == 0) maximum = minimum;
    if (count < minimum || count > maximum) return "関数の引数の数が一致しません。";
    return nullptr;
}

TZKError VQSValueServices::GetArgInteger(std::int32_t* out, const VQSElementArray* arguments,
                                         std::int32_t index, std::int32_t defaultValue) {
    std::int64_t wide;
    // The value is read at full width and then cut to its low 32 bits, without a range error:
    // 4294967297 gives 1, and a Real of 3000000000.0 gives -1294967296. NaN gives 0, the low half
    // of INT64_MIN.
    if (const TZKError error = GetArgInteger64(&wide, arguments, index, defaultValue)) return error;
    *out = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
    return nullptr;
}

TZKError VQSValueServices::GetArgInteger64(std::int64_t* out, const VQSElementArray* arguments,
                                           std::int32_t index, std::int64_t defaultValue) {
    VQSObject* value = ArgumentValue(arguments, index);
    if (value == nullptr) {
        *out = defaultValue;
        return nullptr;
    }
    if (!ReadIntegerArgument(value, out)) return kNotInteger;
    return nullptr;
}

TZKError VQSValueServices::GetArgReal(double* out, const VQSElementArray* arguments, std::int32_t index,
                                      double defaultValue) {
    VQSObject* value = ArgumentValue(arguments, index);
    if (value == nullptr) {
        *out = defaultValue;
        return nullptr;
    }
    // Integers beyond 2 to the 53rd may be rounded: 9007199254740993 arrives as 9007199254740992.
    if (value->GetTypeTag() == kQSTypeInteger) {
        *out = static_cast<double>(static_cast<VQSInteger*>(value)->GetValue());
        return nullptr;
    }
    if (value->GetTypeTag() != kQSTypeReal) value = value->QueryType(u"Real");
    if (value == nullptr || value->GetTypeTag() != kQSTypeReal)
        return "実数型引数に不正な型のオブジェクトが渡されました。";
    *out = static_cast<VQSReal*>(value)->GetValue();
    return nullptr;
}

TZKError VQSValueServices::GetArgString(VWideString* out, const VQSElementArray* arguments,
                                        std::int32_t index, const char16_t* defaultText) {
    VQSObject* value = ArgumentValue(arguments, index);
    if (value == nullptr) {
        out->AssignText(defaultText);
        return nullptr;
    }
    // Numbers are not formatted as text here; a value of another type passes only if its QueryType
    // yields a String.
    if (value->GetTypeTag() != kQSTypeString) value = value->QueryType(u"String");
    if (value == nullptr || value->GetTypeTag() != kQSTypeString) {
        return "文字列型引数に不正な型のオブジェクトが渡されました。";
    }
    out->Assign(static_cast<VQSString*>(value)->GetText());
    return nullptr;
}

// Gives no error text: null stands for a missing argument as well as for a failed type query, so a
// caller that must tell them apart has to check the count first.
VQSObject* VQSValueServices::GetArgObject(const VQSElementArray* arguments, std::int32_t index,
                                          const char16_t* typeName) {
    VQSObject* value = ArgumentValue(arguments, index);
    return value != nullptr ? value->QueryType(typeName) : nullptr;
}
