// The program's compiler: include files are looked for beside the source file first, and every
// error becomes the text "name(line):\n" + message, which also ends the compilation at the first
// error.
#pragma once
#include <cstdint>

#include "foundation/text/narrow_string.h"
#include "script/compiler/compiler.h"

class VQSEnvironment;

class VDravelCompiler : public VQSCompiler {
    TZK_DECLARE_CLASS(VDravelCompiler, VQSCompiler)
public:
    VDravelCompiler() = default;
    ~VDravelCompiler() override = default;

    // The directory of the source file (narrow); a separator is added when it lacks one. Empty:
    // includes are opened as written.
    void SetSourceDirectory(const char* directory);
    const VString& GetSourceDirectory() const { return sourceDirectory_; }
    // The environment whose file search list (directories and archives) includes come from when
    // they are not beside the source (not owned; null: none).
    void SetEnvironment(VQSEnvironment* environment) { environment_ = environment; }

    // A relative name (no ":" and no leading separator, the empty name included) is tried in the
    // source directory first, then along the environment's search list; then, and for every other
    // name, it is opened as written. A file of
    // UTF-8 text comes back as its text in UTF-16 (source_text.h).
    TZKFileObject* OpenIncludeFile(const char* name) override;
    // Counts the error and answers "name(line):\n" + message (the given file name, else the
    // current source's). A message that begins with exactly that prefix is answered as it is:
    // a statement that failed with a text reported already is not prefixed twice.
    TZKError ReportError(const char* message, const char* fileName, std::int32_t line) override;

    // Compiles the whole source into the image as the program does and binds its links. Null when
    // the image is ready to run. Otherwise errorText holds the first error's text, "コンパイル中に
    // N 個のエラーが発生しました。" for errors that did not stop the compiler, or the first
    // unresolved name + " は未解決です。", and its text is answered; a failure of the binding
    // itself is answered as the image gave it.
    TZKError CompileProgram(VQSExecutionImage* image, VQSSourceStream* source, const char* sourceName,
                            VString* errorText);

protected:
    // The text of a report: "name(line):\n" + message, or the message alone when it begins with
    // exactly that prefix.
    VString ComposeReport(const char* message, const char* fileName, std::int32_t line) const;

private:
    VString sourceDirectory_;
    VQSEnvironment* environment_ = nullptr;
};

// Compiles the rest of the source file (UTF-8 or what the text loader reads) into the image as the
// program does, with includes looked for in the directory first, then along the environment's
// search list when one is given. Null, or the compiler's message (kept in errorText).
TZKError CompileSourceFile(TZKFileObject* file, const char* sourceName, const char* directory,
                           VQSExecutionImage* image, VString* errorText,
                           VQSEnvironment* environment = nullptr);
