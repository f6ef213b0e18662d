// Compiles script source in memory and runs it in-process, the way the program does: the program's
// compiler (it stops at its first error with "name(line):\n" + message and opens include files
// relative to a source directory first), binding of the links (unresolved names refused), a fresh
// context, the image's initialisers, and `main` called with one Array of String arguments.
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

#include "app/dravel_compiler.h"
#include "foundation/text/narrow_string.h"

class VQSObject;

namespace script_harness {

// The program's compiler; warnings are composed like errors and kept (compiling goes on).
class TestCompiler : public VDravelCompiler {
public:
    TZKError ReportWarning(const char* message, const char* fileName, std::int32_t line) override;

    const std::vector<std::string>& GetWarnings() const { return warnings_; }

private:
    std::vector<std::string> warnings_;
};

struct Compilation {
    std::string error;  // empty when the image is ready to run
    std::vector<std::string> warnings;
};

// Compiles the source as the program does and binds the links (VDravelCompiler::CompileProgram).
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
