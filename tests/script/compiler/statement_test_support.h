// What the statement code tests share: the bytes that statements emit inside a function, and the
// same code written out with the test assembler, whose labels stand for the jump targets.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "script/runtime/execution_image.h"
#include "tests/script/compiler/expression_test_support.h"
#include "tests/support/qs_assembler.h"

namespace statement_test {

struct Emitted {
    std::string error;  // the first statement's failure, else empty
    std::string code;   // the bytes the body emitted, in hexadecimal
};

inline std::string Hex(const std::uint8_t* bytes, std::size_t count) {
    std::string text;
    char digits[4];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(digits, sizeof digits, i + 1 < count ? "%02X " : "%02X", bytes[i]);
        text += digits;
    }
    return text;
}

// Compiles the header (a Function statement) and then the body lines; the code of the body with
// the constant-string numbers that the image gives after its links are resolved.
inline Emitted CompileBody(std::u16string_view header, std::u16string_view body,
                           expression_test::Workbench* bench = nullptr) {
    expression_test::Workbench own;
    if (bench == nullptr) bench = &own;
    Emitted result;
    result.error = bench->Statements(header);
    VQSExecutionImage& target = bench->GetTarget();
    target.UpdateCodeView();
    const std::uint32_t start = target.GetCodeSize();
    if (result.error.empty()) result.error = bench->Statements(body);
    target.UpdateCodeView();
    target.ResolveLinks();
    target.UpdateCodeView();
    result.code = Hex(target.GetCode() + start, target.GetCodeSize() - start);
    return result;
}

// The code that the writer assembles into an image of its own, in hexadecimal.
inline std::string Assemble(const std::function<void(QSAssembler&)>& write) {
    VQSExecutionImage image;
    QSAssembler assembler(&image);
    write(assembler);
    if (assembler.Finish() != nullptr) return "assembly failed";
    image.UpdateCodeView();
    return Hex(image.GetCode(), image.GetCodeSize());
}

}  // namespace statement_test
