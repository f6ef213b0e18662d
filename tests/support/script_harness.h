// Compiles script source in memory and runs it in-process, the way the program does: a compiler
// that stops at its first error with "name(line):\n" + message and opens include files relative to
// a source directory first; then binding of the links (unresolved names refused), a fresh context,
// the image's initialisers, and `main` called with one Array of String arguments.
//
// Texts handed back (errors, warnings, String results) are Shift-JIS, like the system's messages,
// so tests compare them with narrow literals.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/narrow_string.h"
#include "script/compiler/compiler.h"

class VQSObject;

namespace script_harness {

// The program's compiler behaviour for tests: the first error ends the compilation with its
// composed text; warnings are composed the same way and kept (compiling goes on).
class TestCompiler : public VQSCompiler {
public:
    // Narrow directory, with or without a trailing separator; empty for none.
    void SetSourceDirectory(const char* directory);
    TZKFileObject* OpenIncludeFile(const char* name) override;
    TZKError ReportError(const char* message, const char* fileName, std::int32_t line) override;
    TZKError ReportWarning(const char* message, const char* fileName, std::int32_t line) override;

    const std::vector<std::string>& GetWarnings() const { return warnings_; }

private:
    // file name (or the source file name) + "(" + line + "):\n" + message.
    std::string ComposeReport(const char* message, const char* fileName, std::int32_t line) const;

    VString sourceDirectory_;
    std::vector<std::string> warnings_;
};

struct Compilation {
    std::string error;  // empty when the image is ready to run
    std::vector<std::string> warnings;
};

// Compiles the source as the program does and binds the links: the first error text of the
// compiler, of Finish or of the binding, "コンパイル中に N 個のエラーが発生しました。" for
// errors that did not stop the compiler, or the first unresolved name + " は未解決です。".
Compilation Compile(VQSExecutionImage* image, VQSSourceStream* source, const char* name = "test.qs",
                    const char* directory = nullptr);
Compilation Compile(VQSExecutionImage* image, std::u16string_view source, const char* name = "test.qs",
                    const char* directory = nullptr);

struct RunResult {
    std::string error;                 // compile or run error text; empty on success
    std::unique_ptr<VQSObject> value;  // main's result, dereferenced and owned; null when none
    std::vector<std::string> warnings;

    bool IsInteger(std::int64_t expected) const;
    // "Integer 7", "Real 2.5", "String \"text\"", another type's name, or "none".
    std::string Describe() const;
};

// Attaches the image to a fresh context (running its initialisers) and calls its `main` with the
// arguments as one Array of Strings. An image without `main` runs its initialisers only.
RunResult Run(VQSExecutionImage* image, std::initializer_list<const char16_t*> arguments = {});
// Compile, then Run.
RunResult RunSource(std::u16string_view source, std::initializer_list<const char16_t*> arguments = {},
                    const char* directory = nullptr);

// The text of a value as Describe gives it.
std::string DescribeValue(const VQSObject* value);
// UTF-16 text as Shift-JIS bytes.
std::string Narrow(std::u16string_view text);

}  // namespace script_harness
