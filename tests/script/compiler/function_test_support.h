// What the declaration and function tests share: the code of one function of a compiled image.
#pragma once
#include <cstdint>
#include <vector>

#include "script/runtime/image/execution_image.h"
#include "script/runtime/image/image_tables.h"

namespace function_test {

// The bytes from the named function's entry up to the next entry or initialiser; empty when the
// image has no such function.
inline std::vector<std::uint8_t> FunctionCode(VQSExecutionImage& image, const char16_t* name) {
    const std::int32_t* address = image.FindFunction(name);
    if (address == nullptr) return {};
    std::uint32_t end = image.GetCodeSize();
    auto limit = [&](std::int32_t other) {
        if (other > *address && static_cast<std::uint32_t>(other) < end)
            end = static_cast<std::uint32_t>(other);
    };
    for (std::int32_t i = 0; i < image.GetFunctions().GetCount(); ++i) {
        limit(*static_cast<VQSAddressCell*>(image.GetFunctions().GetAt(i)->GetValue())->GetAddress());
    }
    for (std::int32_t i = 0; i < image.GetInitializers().GetCount(); ++i) {
        limit(GetListNumber(image.GetInitializers(), i));
    }
    return std::vector<std::uint8_t>(image.GetCode() + *address, image.GetCode() + end);
}

}  // namespace function_test
