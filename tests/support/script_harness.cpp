/*
 * Compile turns source into an image, Run executes that image in a context of its own, and
 * RunSource chains the two, skipping the run when compiling failed. Outcomes are copied into plain
 * strings and an owned value, so a result stays usable after the compiler and context are gone.
 */
#include "tests/support/script_harness.h"

#include "app/main_function.h"
#include "script/runtime/vm/qs_context.h"
#include "script/runtime/values/qs_integer.h"
#include "script/runtime/values/qs_real.h"
#include "script/runtime/values/qs_string.h"
#include "script/runtime/values/qurello_script.h"

namespace script_harness {

std::string Narrow(std::u16string_view text) {
    const VString narrow = VString::VStringFromWideText(text.data(), static_cast<std::int32_t>(text.size()));
    return std::string(narrow.GetText(), static_cast<std::size_t>(narrow.GetLength()));
}

// The base class still makes its own report, but its result is dropped in favour of null, and the
// composed text is kept for GetWarnings.
TZKError TestCompiler::ReportWarning(const char* message, const char* fileName, std::int32_t line) {
    VQSCompiler::ReportWarning(message, fileName, line);
    const VString text = ComposeReport(message, fileName, line);
    warnings_.emplace_back(text.GetText(), static_cast<std::size_t>(text.GetLength()));
    return nullptr;
}

Compilation Compile(VQSExecutionImage* image, VQSSourceStream* source, const char* name,
                    const char* directory) {
    Compilation result;
    TestCompiler compiler;
    compiler.SetSourceDirectory(directory);
    VString errorText;
    const TZKError error = compiler.CompileProgram(image, source, name, &errorText);
    result.warnings = compiler.GetWarnings();
    if (error != nullptr) result.error = GetErrorMessage(error);
    return result;
}

Compilation Compile(VQSExecutionImage* image, std::u16string_view source, const char* name,
                    const char* directory) {
    // The view may lack a terminator and the stream is given only a pointer, so a terminated copy
    // is made that outlives the stream.
    const std::u16string text(source);
    VQSSourceStream stream(text.c_str());
    return Compile(image, &stream, name, directory);
}

RunResult Run(VQSExecutionImage* image, std::initializer_list<const char16_t*> arguments) {
    RunResult result;
    VQSContext context;
    // As in the program, the context is the process's main context while it runs.
    VQurelloScript::SetMainContext(&context);
    TZKError error = context.AttachImage(image, true);
    // A failed attach, which includes a failing initialiser, skips main and goes straight to the
    // shared cleanup below.
    if (error == nullptr) {
        VObjArray<VQSObject> strings;
        for (const char16_t* argument : arguments) strings.Add(new VQSString(argument));
        VQSObject* taken = nullptr;
        error = CallMainFunction(&context, image, &strings, &taken);
        VQSObject* value = VQSObject::GetRealObject(taken);
        // The value may belong to something other than the returned object, for instance when that
        // is a reference, so it is duplicated before the delete and the context reset. A result
        // that came with an error is ignored.
        if (error == nullptr && value != nullptr) result.value.reset(value->Duplicate());
        delete taken;
    }
    if (error != nullptr) result.error = GetErrorMessage(error);
    context.Reset(true);
    // Cleared before the local context is destroyed, so that the process-wide pointer never
    // outlives it.
    VQurelloScript::SetMainContext(nullptr);
    return result;
}

RunResult RunSource(std::u16string_view source, std::initializer_list<const char16_t*> arguments,
                    const char* directory) {
    VQSExecutionImage image;
    Compilation compiled = Compile(&image, source, "test.qs", directory);
    RunResult result;
    if (compiled.error.empty())
        result = Run(&image, arguments);
    else
        result.error = compiled.error;
    // Moved in last because the assignment from Run replaces the whole result, warnings included.
    result.warnings = std::move(compiled.warnings);
    return result;
}

// The type must match as well as the number: a Real 7.0 does not pass for 7, nor does a run that
// failed or gave no value.
bool RunResult::IsInteger(std::int64_t expected) const {
    return error.empty() && value != nullptr && value->GetTypeTag() == kQSTypeInteger &&
           static_cast<const VQSInteger*>(value.get())->GetValue() == expected;
}

std::string RunResult::Describe() const {
    if (!error.empty()) return "error: " + error;
    return DescribeValue(value.get());
}

std::string DescribeValue(const VQSObject* value) {
    if (value == nullptr) return "none";
    // Each cast below relies on the tag just tested; types without a case are described by name
    // only.
    switch (value->GetTypeTag()) {
        case kQSTypeInteger:
            return "Integer " + std::to_string(static_cast<const VQSInteger*>(value)->GetValue());
        case kQSTypeReal: {
            const VString text = VString::VStringFromReal(static_cast<const VQSReal*>(value)->GetValue(), 6);
            return std::string("Real ") + text.GetText();
        }
        case kQSTypeString:
            return "String \"" + Narrow(static_cast<const VQSString*>(value)->GetText().GetText()) + "\"";
        default:
            return Narrow(value->GetTypeName());
    }
}

}  // namespace script_harness
