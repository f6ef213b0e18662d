// The program's compiler: where include files are found, how errors are reported, and what
// compiling a whole program answers.
#include "app/dravel_compiler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/file/raw_file.h"
#include "tests/app/app_test_support.h"
#include "tests/support/script_harness.h"
#include "tests/support/temp_directory.h"

namespace {

std::string Compiled(VDravelCompiler& compiler, std::u16string_view source, const char* name = "t.qs") {
    VQSExecutionImage image;
    const std::u16string text(source);
    VQSSourceStream stream(text.c_str());
    VString errorText;
    const TZKError error = compiler.CompileProgram(&image, &stream, name, &errorText);
    return error != nullptr ? GetErrorMessage(error) : "";
}

// Reads the whole file that the compiler opened, then closes it; "(none)" when nothing opened.
std::string Opened(VDravelCompiler& compiler, const std::string& name) {
    const std::unique_ptr<TZKFileObject> file(compiler.OpenIncludeFile(name.c_str()));
    if (file == nullptr) return "(none)";
    std::string text(file->GetLength(), '\0');
    file->Read(text.data(), static_cast<std::uint32_t>(text.size()));
    return text;
}

TEST(DravelCompiler, AnswersToItsOwnClassNameAndTheCompilers) {
    VDravelCompiler compiler;
    EXPECT_STREQ(compiler.GetClassName(), "VDravelCompiler");
    EXPECT_TRUE(compiler.IsKindOf("VDravelCompiler"));
    EXPECT_TRUE(compiler.IsKindOf("VQSCompiler"));
    EXPECT_TRUE(compiler.IsKindOf("TZKObject"));
}

TEST(DravelCompiler, ErrorsNameTheFileAndLineOnce) {
    TempDirectory directory;
    directory.WriteFile("inc.qs", "Constant A := 1\r\nConstant A := 2\r\n");
    VDravelCompiler compiler;
    compiler.SetSourceDirectory(directory.Path().c_str());
    struct Case {
        const char* what;
        std::u16string source;
        const char* error;
    };
    const Case cases[] = {
        {"an error on line 12", std::u16string(11, u'\n') + u"Return 1\n",
         "t.qs(12):\nReturn 文に対応する Function 文が見つかりません。"},
        // The directive's report is the statement's error; the line reader reports that text again.
        {"@Error", u"\n\n@Error \"stop\"\n", "t.qs(3):\nstop"},
        {"@Error with a text that names another place", u"@Error \"t.qs(9):\\nx\"\n",
         "t.qs(1):\nt.qs(9):\nx"},
        // An included file's error names both places.
        {"an error in an included file", u"\nInclude \"inc.qs\"\n",
         "t.qs(2):\ninc.qs(2):\n大域定数 'A' は既に定義されています。"},
        {"a block left open", u"Function main(Array args)\n",
         "t.qs(1):\nFunction ブロックが閉じられていません。"},
        {"a program that compiles", app_test::Returning(u"1"), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Compiled(compiler, c.source), c.error) << c.what;
}

TEST(DravelCompiler, ErrorsThatDoNotStopTheCompilerAreCounted) {
    // A compiler that goes on after each error, as the base one does.
    class GoingOn : public VDravelCompiler {
    public:
        TZKError ReportError(const char* message, const char* fileName, std::int32_t line) override {
            VDravelCompiler::ReportError(message, fileName, line);
            return nullptr;
        }
    };
    GoingOn compiler;
    EXPECT_EQ(Compiled(compiler, u"@Error \"one\"\n@Error \"two\"\n"),
              "コンパイル中に 2 個のエラーが発生しました。");
}

TEST(DravelCompiler, RelativeIncludesAreLookedForBesideTheSourceFirst) {
    TempDirectory directory;
    directory.MakeDirectory("src/lib");
    directory.MakeDirectory("lib");
    directory.WriteFile("src/lib/a.qs", "beside the source");
    directory.WriteFile("lib/a.qs", "in the current directory");
    directory.WriteFile("lib/b.qs", "only in the current directory");
    const app_test::CurrentDirectoryKeeper keeper;
    ASSERT_TRUE(platform::SetCurrentDirectory(directory.Path().c_str()));

    VDravelCompiler compiler;
    compiler.SetSourceDirectory(directory.Join("src").c_str());
    EXPECT_EQ(Opened(compiler, "lib/a.qs"), "beside the source");
    EXPECT_EQ(Opened(compiler, "lib\\a.qs"), "beside the source");
    EXPECT_EQ(Opened(compiler, "lib/b.qs"), "only in the current directory");
    EXPECT_EQ(Opened(compiler, "lib/c.qs"), "(none)");
    // Names from the root or with a drive are opened as written.
    EXPECT_EQ(Opened(compiler, directory.Join("lib/a.qs")), "in the current directory");
    EXPECT_EQ(Opened(compiler, "C:lib/a.qs"), "(none)");
    // Without a source directory every name is opened as written.
    VDravelCompiler plain;
    EXPECT_EQ(Opened(plain, "lib/a.qs"), "in the current directory");
}

// "表" ends in the byte 0x5C, the code of "\", which is no separator there: the directory still
// needs one before the name.
TEST(DravelCompiler, ASourceDirectoryEndingInATrailByte0x5CGetsItsSeparator) {
    TempDirectory directory;
    directory.MakeDirectory(Utf8(u8"src表"));
    directory.WriteFile(Utf8(u8"src表/a.qs"), "beside the source");
    const app_test::CurrentDirectoryKeeper keeper;
    ASSERT_TRUE(platform::SetCurrentDirectory(directory.Path().c_str()));

    VDravelCompiler compiler;
    compiler.SetSourceDirectory((directory.Path() + "/src表").c_str());
    EXPECT_EQ(Opened(compiler, "a.qs"), "beside the source");
}

TEST(DravelCompiler, IncludedUtf8TextIsReadAsUtf8) {
    TempDirectory directory;
    // Bytes that fit Shift-JIS as well.
    directory.WriteFile("words.qs", app_test::Utf8(u"Constant WORLD := \"\u4E16\u754C\"\n"));
    const script_harness::RunResult run = script_harness::RunSource(
        u"Include \"words.qs\"\n" + app_test::Returning(u"WORLD"), {}, directory.Path().c_str());
    EXPECT_EQ(run.Describe(), "String \"" + script_harness::Narrow(u"\u4E16\u754C") + "\"");
}

}  // namespace
