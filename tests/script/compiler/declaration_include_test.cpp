// Included files: both spellings of a name, the including file's name and line after an include,
// errors inside included files, and includes that nest too deep or include themselves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/script/compiler/directive_test_support.h"
#include "tests/support/script_harness.h"
#include "tests/support/temp_directory.h"

namespace {

using script_harness::RunSource;

constexpr const char* kTooDeep =
    " のインクルードの入れ子が深すぎます。インクルードが循環していないか確認してください。";

// Each file includes the next; the last one defines the constant DEPTH.
void WriteChain(const TempDirectory& directory, int count) {
    for (int i = 1; i <= count; ++i) {
        const std::string next = "inc" + std::to_string(i + 1) + ".qs";
        directory.WriteFile(
            "inc" + std::to_string(i) + ".qs",
            i < count ? "Include \"" + next + "\"\r\n" : "Constant DEPTH := " + std::to_string(i) + "\r\n");
    }
}

TEST(DeclarationInclude, QuotesAndAngleBracketsOpenTheSameFile) {
    TempDirectory directory;
    directory.WriteFile("lib.qs", "Function twice(Integer n)\r\n  Return n * 2\r\nEndFunc\r\n");
    for (const char16_t* include : {u"Include \"lib.qs\"\n", u"include <lib.qs>\n", u"Include  <lib.qs>\n"}) {
        const std::u16string source =
            std::u16string(include) + u"Function main(Array args)\n  Return twice(21)\nEndFunc\n";
        const script_harness::RunResult run = RunSource(source, {}, directory.Path().c_str());
        EXPECT_TRUE(run.IsInteger(42)) << script_harness::Narrow(include) << run.Describe();
    }
}

TEST(DeclarationInclude, ErrorsNameTheFileAndLineWhereTheyAre) {
    TempDirectory directory;
    directory.WriteFile("good.qs", "Constant A := 1\r\n\r\nConstant B := 2\r\n");
    directory.WriteFile("bad.qs", "Constant C := 3\r\nConstant C := 4\r\n");
    const char* path = directory.Path().c_str();
    // After the include the including file's name and line numbers are its own again.
    EXPECT_EQ(RunSource(u"Include \"good.qs\"\n\nConstant B := 5\n", {}, path).error,
              "test.qs(3):\n大域定数 'B' は既に定義されています。");
    // An error inside an included file is reported there, then again at the Include.
    EXPECT_EQ(RunSource(u"\nInclude \"bad.qs\"\n", {}, path).error,
              "test.qs(2):\nbad.qs(2):\n大域定数 'C' は既に定義されています。");
}

TEST(DeclarationInclude, ADirectiveBlockLeftOpenEndsWithItsFile) {
    TempDirectory directory;
    const std::string open = directory.Join("open.qs");
    directory.WriteFile("open.qs", "Constant A := 1\r\n@If A == 0\r\n");
    // Were the skipping block still open after the include, main would be skipped too.
    VQSExecutionImage image;
    const std::u16string source =
        u"Include \"" + std::u16string(VWideString::VWideStringFromNarrowText(open.c_str(), -1).GetText()) +
        u"\"\nFunction main(Array args)\n  Return 3\nEndFunc\n";
    const std::vector<std::string> errors = directive_test::CompileCollecting(source, &image);
    const std::vector<std::string> expected = {"2: @If ブロックが閉じられていません。"};
    EXPECT_EQ(errors, expected);
    EXPECT_NE(image.FindFunction(u"main"), nullptr);
    // The program's compiler names the included file and its line.
    EXPECT_EQ(RunSource(u"\nInclude \"open.qs\"\n", {}, directory.Path().c_str()).error,
              "test.qs(2):\nopen.qs(2):\n@If ブロックが閉じられていません。");
}

TEST(DeclarationInclude, IncludesNestUpToTheLimit) {
    TempDirectory directory;
    WriteChain(directory, VQSCompiler::kMaxIncludeDepth);
    const script_harness::RunResult run =
        RunSource(u"Include \"inc1.qs\"\nFunction main(Array args)\n  Return DEPTH\nEndFunc\n", {},
                  directory.Path().c_str());
    EXPECT_TRUE(run.IsInteger(VQSCompiler::kMaxIncludeDepth)) << run.Describe();
}

TEST(DeclarationInclude, OneLevelPastTheLimitIsRefused) {
    TempDirectory directory;
    const int count = VQSCompiler::kMaxIncludeDepth + 1;
    WriteChain(directory, count);
    const std::string error = RunSource(u"Include \"inc1.qs\"\n", {}, directory.Path().c_str()).error;
    const std::string last =
        "inc" + std::to_string(count - 1) + ".qs(1):\n'inc" + std::to_string(count) + ".qs'" + kTooDeep;
    EXPECT_EQ(error.substr(0, 23), "test.qs(1):\ninc1.qs(1):");
    ASSERT_GE(error.size(), last.size());
    EXPECT_EQ(error.substr(error.size() - last.size()), last);
}

TEST(DeclarationInclude, ACycleIsRefusedAndTheRestStillCompiles) {
    TempDirectory directory;
    const std::string a = directory.Join("a.qs");
    const std::string b = directory.Join("b.qs");
    directory.WriteFile("a.qs", "Include \"" + b + "\"\r\n");
    directory.WriteFile("b.qs", "Include \"" + a + "\"\r\n");
    // The base compiler goes on after errors and opens names as given.
    VQSExecutionImage image;
    const std::u16string source =
        u"Include \"" + std::u16string(VWideString::VWideStringFromNarrowText(a.c_str(), -1).GetText()) +
        u"\"\nFunction main(Array args)\n  Return 3\nEndFunc\n";
    const std::vector<std::string> errors = directive_test::CompileCollecting(source, &image);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "1: '" + a + "'" + kTooDeep);
    EXPECT_NE(image.FindFunction(u"main"), nullptr);
}

TEST(DeclarationInclude, TheHostCompilerStopsAtACycle) {
    TempDirectory directory;
    directory.WriteFile("self.qs", "Include \"self.qs\"\r\n");
    const std::string error = RunSource(u"Include \"self.qs\"\n", {}, directory.Path().c_str()).error;
    const std::string last = "self.qs(1):\n'self.qs'" + std::string(kTooDeep);
    ASSERT_GE(error.size(), last.size());
    EXPECT_EQ(error.substr(error.size() - last.size()), last);
}

}  // namespace
