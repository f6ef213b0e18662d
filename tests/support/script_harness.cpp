#include "tests/support/script_harness.h"

#include "foundation/raw_file.h"
#include "script/runtime/qs_array.h"
#include "script/runtime/qs_context.h"
#include "script/runtime/qs_integer.h"
#include "script/runtime/qs_real.h"
#include "script/runtime/qs_string.h"
#include "script/runtime/qurello_script.h"

namespace script_harness {

namespace {

bool IsRelativeName(const char* name) {
    for (const char* p = name; *p != 0; ++p) {
        if (*p == ':') return false;
    }
    return name[0] != '\\' && name[0] != '/';
}

}  // namespace

std::string Narrow(std::u16string_view text) {
    const VString narrow = VString::VStringFromWideText(text.data(), static_cast<std::int32_t>(text.size()));
    return std::string(narrow.GetText(), static_cast<std::size_t>(narrow.GetLength()));
}

void TestCompiler::SetSourceDirectory(const char* directory) {
    sourceDirectory_.AssignText(directory != nullptr ? directory : "");
    const std::int32_t length = sourceDirectory_.GetLength();
    if (length > 0 && sourceDirectory_.CharAt(length - 1) != '/' &&
        sourceDirectory_.CharAt(length - 1) != '\\') {
        sourceDirectory_.AppendChar('/');
    }
}

TZKFileObject* TestCompiler::OpenIncludeFile(const char* name) {
    if (!sourceDirectory_.IsEmpty() && IsRelativeName(name)) {
        const VString path = sourceDirectory_.ConcatText(name);
        auto* file = new VRawFile();
        if (file != nullptr && file->Open(path.GetText(), kFileRead | kFileShareRead) == 0) return file;
        delete file;
    }
    return VQSCompiler::OpenIncludeFile(name);
}

std::string TestCompiler::ComposeReport(const char* message, const char* fileName, std::int32_t line) const {
    std::string text = fileName != nullptr && fileName[0] != 0 ? fileName : GetSourceFileName().GetText();
    text += "(" + std::to_string(line) + "):\n";
    text += message != nullptr ? message : "";
    return text;
}

TZKError TestCompiler::ReportError(const char* message, const char* fileName, std::int32_t line) {
    VQSCompiler::ReportError(message, fileName, line);
    const std::string text = ComposeReport(message, fileName, line);
    return ComposeMessage(VString(text.c_str()));
}

TZKError TestCompiler::ReportWarning(const char* message, const char* fileName, std::int32_t line) {
    VQSCompiler::ReportWarning(message, fileName, line);
    warnings_.push_back(ComposeReport(message, fileName, line));
    return nullptr;
}

Compilation Compile(VQSExecutionImage* image, VQSSourceStream* source, const char* name,
                    const char* directory) {
    Compilation result;
    TestCompiler compiler;
    compiler.SetSourceDirectory(directory);
    compiler.Initialize(image, name);
    TZKError error = compiler.Compile(source, name);
    if (error == nullptr) error = compiler.Finish();
    result.warnings = compiler.GetWarnings();
    if (error != nullptr) {
        result.error = GetErrorMessage(error);
        return result;
    }
    if (compiler.GetErrorCount() != 0) {
        result.error =
            "コンパイル中に " + std::to_string(compiler.GetErrorCount()) + " 個のエラーが発生しました。";
        return result;
    }
    error = image->ResolveLinks();
    if (error != nullptr) {
        result.error = GetErrorMessage(error);
    } else if (image->GetUnresolvedCount() != 0) {
        VWideString unresolved;
        image->GetUnresolvedName(unresolved, 0);
        result.error = Narrow(unresolved.GetText()) + " は未解決です。";
    }
    return result;
}

Compilation Compile(VQSExecutionImage* image, std::u16string_view source, const char* name,
                    const char* directory) {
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
    const std::int32_t* main = error == nullptr ? image->FindFunction(u"main") : nullptr;
    if (main != nullptr) {
        auto* array = new VQSArray();
        for (const char16_t* argument : arguments) array->GetElements().Add(new VQSString(argument));
        VQSObjectList list;
        list.Add(array);
        error = context.CallFunction(*main, &list);
        delete array;
        VQSObject* taken = context.TakeResult();
        VQSObject* value = VQSObject::GetRealObject(taken);
        if (error == nullptr && value != nullptr) result.value.reset(value->Duplicate());
        delete taken;
    }
    if (error != nullptr) result.error = GetErrorMessage(error);
    context.Reset(true);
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
    result.warnings = std::move(compiled.warnings);
    return result;
}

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
