// The initialiser code that every compilation starts and Finish closes and links, and the end
// checks of open statement blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/compiler/compiler.h"
#include "script/runtime/image/image_tables.h"
#include "tests/support/script_harness.h"

namespace {

// The size is passed along because the code holds zero bytes, at which a plain C string would end.
std::string CodeOf(const VQSExecutionImage& image) {
    return std::string(reinterpret_cast<const char*>(image.GetCode()), image.GetCodeSize());
}

// Enter "@Initialize" with no parameters, then Return without a value.
std::string InitializerCode() {
    // The length 5 has to be given, since the literal holds zeros and would otherwise end after
    // two bytes. 04 is Enter, and the four bytes behind it are the name's length, low byte first:
    // 0b is 11, the number of characters in "@Initialize".
    std::string code("\x04\x0b\x00\x00\x00", 5);
    // Each character becomes two bytes, low byte first. Appending a zero byte is right only as
    // long as the name is plain ASCII.
    for (char c : std::string("@Initialize")) code += std::string{c, '\0'};
    code += std::string("\x00\x00\x00\x00", 4);
    code += std::string("\x09\x01", 2);
    return code;
}

// Collects the offsets in the code at which the initialisers start, in list order.
std::vector<std::int32_t> Initializers(VQSExecutionImage& image) {
    std::vector<std::int32_t> entries;
    for (std::int32_t i = 0; i < image.GetInitializers().GetCount(); ++i) {
        entries.push_back(GetListNumber(image.GetInitializers(), i));
    }
    return entries;
}

// Lets a test pretend that a block is open by setting currentBlockKind_, without compiling any
// source, and choose through stop how a report is answered.
class EndCompiler : public VQSCompiler {
public:
    using VQSCompiler::currentBlockKind_;

    TZKError ReportError(const char* message, const char* fileName, std::int32_t line) override {
        // The base is still called so that GetErrorCount counts the error. Its answer is dropped;
        // stop alone decides what the caller gets.
        VQSCompiler::ReportError(message, fileName, line);
        reports.push_back(message);
        return stop ? message : nullptr;
    }

    std::vector<std::string> reports;
    bool stop = false;
};

TEST(CompilerFinish, AnEmptySourceGivesExactlyTheInitializer) {
    VQSExecutionImage image;
    const script_harness::Compilation compiled = script_harness::Compile(&image, u"");
    EXPECT_EQ(compiled.error, "");
    EXPECT_EQ(CodeOf(image), InitializerCode());
    EXPECT_EQ(Initializers(image), std::vector<std::int32_t>{0});
    EXPECT_EQ(image.GetFunctions().GetCount(), 0);
    EXPECT_EQ(image.GetConstStringCount(), 0);
    EXPECT_EQ(image.GetUnresolvedCount(), 0);
}

TEST(CompilerFinish, TheInitializerFollowsTheCodeAlreadyInTheTarget) {
    VQSExecutionImage image;
    const std::string functionCode("\x09\x00\x09\x01", 4);
    // These bytes are written before Initialize, so the test also shows that Initialize keeps code
    // its target already holds. The blank source adds nothing, and the initialiser therefore
    // starts at offset 4.
    image.WriteBytes(functionCode.data(), static_cast<std::uint32_t>(functionCode.size()));
    VQSCompiler compiler;
    compiler.Initialize(&image, "a.qs");
    VQSSourceStream blank(u"\n   \n\t\n");
    EXPECT_EQ(compiler.Compile(&blank, "a.qs"), nullptr);
    EXPECT_EQ(compiler.Finish(), nullptr);
    EXPECT_EQ(CodeOf(image), functionCode + InitializerCode());
    EXPECT_EQ(Initializers(image), std::vector<std::int32_t>{4});
}

TEST(CompilerFinish, AnOpenStatementBlockIsReportedByItsKind) {
    struct Case {
        std::int32_t kind;
        const char* message;
    };
    // If, ElseIf and Else share one message because they are parts of the same block. Label, Try
    // and Catch have no message of their own and get the general one for control blocks.
    const Case cases[] = {
        {kStatementData, "Data ブロックが閉じられていません。"},
        {kStatementStructure, "Structure ブロックが閉じられていません。"},
        {kStatementFunction, "Function ブロックが閉じられていません。"},
        {kStatementIf, "If ブロックが閉じられていません。"},
        {kStatementElseIf, "If ブロックが閉じられていません。"},
        {kStatementElse, "If ブロックが閉じられていません。"},
        {kStatementBegin, "Begin ブロックが閉じられていません。"},
        {kStatementFor, "For ブロックが閉じられていません。"},
        {kStatementWhile, "While ブロックが閉じられていません。"},
        {kStatementRepeat, "Repeat ブロックが閉じられていません。"},
        {kStatementLabel, "制御ブロックが閉じられていません。"},
        {kStatementTry, "制御ブロックが閉じられていません。"},
        {kStatementCatch, "制御ブロックが閉じられていません。"},
    };
    for (const Case& c : cases) {
        // A report that answers null lets Finish close and link the initialiser all the same.
        VQSExecutionImage image;
        EndCompiler compiler;
        compiler.Initialize(&image, "a.qs");
        // Set after Initialize, so nothing that Initialize resets can undo it.
        compiler.currentBlockKind_ = c.kind;
        EXPECT_EQ(compiler.Finish(), nullptr);
        EXPECT_EQ(compiler.reports, std::vector<std::string>{c.message}) << c.kind;
        EXPECT_EQ(compiler.GetErrorCount(), 1);
        EXPECT_EQ(CodeOf(image), InitializerCode());
        EXPECT_EQ(Initializers(image), std::vector<std::int32_t>{0});

        // A report that stops: its answer is Finish's, and nothing is linked.
        VQSExecutionImage untouched;
        EndCompiler stopping;
        stopping.stop = true;
        stopping.Initialize(&untouched, "a.qs");
        stopping.currentBlockKind_ = c.kind;
        const TZKError answer = stopping.Finish();
        ASSERT_NE(answer, nullptr);
        EXPECT_STREQ(GetErrorMessage(answer), c.message);
        // Refreshed first, so that the size of 0 speaks for the bytes written and not for a view
        // from before Finish.
        untouched.UpdateCodeView();
        EXPECT_EQ(untouched.GetCodeSize(), 0u);
        EXPECT_EQ(untouched.GetInitializers().GetCount(), 0);
    }
}

// Initialize is not called here, so the compiler has no image to link into; Finish must answer
// with an error of its own.
TEST(CompilerFinish, FinishWithoutATargetIsRefused) {
    VQSCompiler compiler;
    const TZKError error = compiler.Finish();
    ASSERT_NE(error, nullptr);
    EXPECT_STREQ(GetErrorMessage(error), "内部エラーが発生しました。");
}

}  // namespace
