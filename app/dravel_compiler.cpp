/*
 * Compiles script source into an execution image, serves its include files and turns each reported
 * error into a text naming file and line. CompileSourceFile loads the source stream, gives the
 * compiler its directory and environment, and hands over to CompileProgram, which compiles,
 * finishes and then resolves the image's links. Directory and environment must be set before that
 * call, because OpenIncludeFile consults both.
 */
#include "app/dravel_compiler.h"

#include <cstring>
#include <memory>

#include "app/source_text.h"
#include "foundation/file/raw_file.h"
#include "platform/path.h"
#include "script/runtime/environment/environment.h"
#include "script/compiler/expression_text.h"

void VDravelCompiler::SetSourceDirectory(const char* directory) {
    sourceDirectory_.AssignText(directory != nullptr ? directory : "");
    // The separator lets OpenIncludeFile join by plain concatenation: "scripts" becomes
    // "scripts/", so "a.qs" gives "scripts/a.qs". An empty directory stays empty, since a lone "/"
    // would mean the root.
    const std::int32_t length = sourceDirectory_.GetLength();
    if (length > 0 && !platform::EndsWithPathSeparator(sourceDirectory_.GetText()))
        sourceDirectory_.AppendChar('/');
}

TZKFileObject* VDravelCompiler::OpenIncludeFile(const char* name) {
    if (name == nullptr) return nullptr;
    TZKFileObject* file = nullptr;
    // Names with a drive or from the root ("/" as well as "\") are opened as written.
    if (!sourceDirectory_.IsEmpty() && !platform::IsAbsolutePath(name)) {
        const VString path = sourceDirectory_.ConcatText(name);
        auto* beside = new VRawFile();
        // Only an opened object is kept; otherwise it is deleted and file stays null, which lets
        // the next place be tried.
        if (beside != nullptr && beside->Open(path.GetText(), kFileRead | kFileShareRead) == 0)
            file = beside;
        else
            delete beside;
    }
    if (file == nullptr && environment_ != nullptr && !platform::IsAbsolutePath(name))
        file = environment_->OpenFile(name, kFileRead | kFileShareRead);
    if (file == nullptr) file = VQSCompiler::OpenIncludeFile(name);
    // Included files are read like the program file: UTF-8 text as such.
    if (file != nullptr) {
        // A converted text replaces the file, which is deleted here, so the caller owns exactly
        // one object either way.
        if (TZKFileObject* utf8 = ReadUtf8Source(file)) {
            delete file;
            return utf8;
        }
    }
    return file;
}

VString VDravelCompiler::ComposeReport(const char* message, const char* fileName, std::int32_t line) const {
    VString text(fileName != nullptr && fileName[0] != 0 ? fileName : GetSourceFileName().GetText());
    text.AppendChar('(');
    text.Append(VString::VStringFromInteger(line, 0));
    text.AppendText("):\n");
    const char* body = message != nullptr ? message : "";
    if (std::strncmp(body, text.GetText(), static_cast<std::size_t>(text.GetLength())) == 0) {
        text.AssignText(body);
    } else {
        text.AppendText(body);
    }
    return text;
}

TZKError VDravelCompiler::ReportError(const char* message, const char* fileName, std::int32_t line) {
    // The base class's answer is dropped; the composed text is returned instead.
    VQSCompiler::ReportError(message, fileName, line);
    // The message may lie in the message buffer: the report is composed before the buffer changes.
    return ComposeMessage(ComposeReport(message, fileName, line));
}

TZKError VDravelCompiler::CompileProgram(VQSExecutionImage* image, VQSSourceStream* source,
                                         const char* sourceName, VString* errorText) {
    Initialize(image, sourceName);
    TZKError error = Compile(source, sourceName);
    if (error == nullptr) error = Finish();
    if (error != nullptr) {
        // The returned pointer leads into errorText, so it holds only while the caller keeps that
        // string unchanged.
        errorText->AssignText(GetErrorMessage(error));
        return errorText->GetText();
    }
    if (GetErrorCount() != 0) {
        errorText->AssignText("コンパイル中に ");
        errorText->Append(VString::VStringFromInteger(GetErrorCount(), 0));
        errorText->AppendText(" 個のエラーが発生しました。");
        return errorText->GetText();
    }
    error = image->ResolveLinks();
    if (error != nullptr) return error;
    if (image->GetUnresolvedCount() != 0) {
        // Index 0: only the first unresolved name is told, however many there are.
        VWideString name;
        image->GetUnresolvedName(name, 0);
        errorText->Assign(VString::VStringFromWideText(name.GetText(), name.GetLength()));
        errorText->AppendText(" は未解決です。");
        return errorText->GetText();
    }
    return nullptr;
}

TZKError CompileSourceFile(TZKFileObject* file, const char* sourceName, const char* directory,
                           VQSExecutionImage* image, VString* errorText, VQSEnvironment* environment) {
    const std::unique_ptr<TZKFileObject> utf8(ReadUtf8Source(file));
    VQSSourceStream source;
    if (source.LoadFromFile(utf8 != nullptr ? utf8.get() : file, nullptr) != 0) return kNoMemoryMessage;
    VDravelCompiler compiler;
    compiler.SetSourceDirectory(directory);
    compiler.SetEnvironment(environment);
    return compiler.CompileProgram(image, &source, sourceName, errorText);
}
