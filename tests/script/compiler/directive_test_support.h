// What the directive tests share: tables of programs with their results or their first error, and
// a compiler that reports every error and goes on, for sources with more than one.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/script_harness.h"

namespace directive_test {

// A program whose main ends with the body; the lines before it come first.
inline std::u16string Main(const std::u16string& body, const std::u16string& before = u"") {
    return before + u"Function main(Array args)\n" + body + u"EndFunc\n";
}

struct Program {
    const char* what;
    std::u16string source;
    std::int64_t result;
};

template <std::size_t N>
void ExpectResults(const Program (&programs)[N]) {
    for (const Program& program : programs) {
        const script_harness::RunResult run = script_harness::RunSource(program.source);
        EXPECT_TRUE(run.IsInteger(program.result)) << program.what << ": " << run.Describe();
    }
}

struct Failure {
    const char* what;
    std::u16string source;
    const char* error;  // the first error as the test compiler reports it: "test.qs(line):\n" message
};

template <std::size_t N>
void ExpectErrors(const Failure (&failures)[N]) {
    for (const Failure& failure : failures) {
        EXPECT_EQ(script_harness::RunSource(failure.source).error, failure.error) << failure.what;
    }
}

// Counts every error like the base compiler and keeps it as "line: message".
class CollectingCompiler : public VQSCompiler {
public:
    TZKError ReportError(const char* message, const char* fileName, std::int32_t line) override {
        VQSCompiler::ReportError(message, fileName, line);
        errors.push_back(std::to_string(line) + ": " + message);
        return nullptr;
    }

    std::vector<std::string> errors;
};

// Compiles the whole source into the image with a collecting compiler; its errors in order.
inline std::vector<std::string> CompileCollecting(const std::u16string& source, VQSExecutionImage* image) {
    CollectingCompiler compiler;
    compiler.Initialize(image, "test.qs");
    VQSSourceStream stream(source.c_str());
    compiler.Compile(&stream, "test.qs");
    compiler.Finish();
    return compiler.errors;
}

}  // namespace directive_test
