#include "script/compiler/calculator.h"

#include "script/compiler/compiler.h"

namespace {

constexpr const char* kGlobalCallRefused = "文字列の式の評価では大域関数を呼び出すことはできません。";

// The context in which Calculate's value operations run. The text comes from outside the program:
// nothing it evaluates may reach a global function (System functions, plug-in exports, functions
// of the image), whichever member tries.
class VQSCalculatorContext : public VQSContext {
    TZK_DECLARE_CLASS(VQSCalculatorContext, VQSContext)
public:
    TZKError CallFunction(std::int32_t, const VQSObjectList*) override { return kGlobalCallRefused; }
    TZKError CallGlobalFunction(const char16_t*) override { return kGlobalCallRefused; }
};

TZKError CalculateText(VQSValueServices* context, const char16_t* text, VQSObject** value) {
    *value = nullptr;
    // A compiler that knows no names of any program.
    VQSCompiler compiler;
    VQSCalculatorContext operations;
    compiler.SetOperationContext(&operations);
    VQSSourceStream stream(text != nullptr ? text : u"");
    const TZKError error = compiler.EvaluateConstantExpression(value, &stream, 0, nullptr, true);
    if (error == nullptr) return nullptr;
    // A composed message lives in the compiler or in its context, which end here.
    return context != nullptr ? context->ComposeError(GetErrorMessage(error))
                              : "文字列の式を評価できませんでした。";
}

}  // namespace

void InstallScriptCalculator() {
    VQSString::SetCalculator(&CalculateText);
}
