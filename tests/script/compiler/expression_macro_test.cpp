// Macro calls: argument texts, parameters bound to evaluated arguments, "@arg", the result in
// "@return", "@ExitMacro", the nesting limit and the line prefix of failures in a macro body.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/script_harness.h"

namespace {

using script_harness::RunSource;

// Expands macros while a small script's main is compiled and compares the described value or the
// whole error text. Most tests join macro source and one expression with WithMain and hand the
// script to RunSource, so argument parsing, replay and evaluation are checked together. The last
// test calls the compiler's own steps instead, and needs the two exposed members to fetch a
// recorded macro and to look for blocks left open.
class MacroCompiler : public script_harness::TestCompiler {
public:
    using VQSCompiler::directiveBlocks_;
    using VQSCompiler::macros_;
};

// The source followed by a main that returns the expression.
std::u16string WithMain(const char16_t* macros, const char16_t* expression) {
    return std::u16string(macros) + u"Function main()\n  Return " + expression + u"\nEndFunc\n";
}

constexpr const char16_t* kAdd = u"@Macro add(x, y)\n@ExitMacro x + y\n@EndMacro\n";  // lines 1-3

TEST(MacroCall, ParametersAreBoundToTheEvaluatedArguments) {
    const struct {
        const char* what;
        const char16_t* expression;
        const char* result;
    } cases[] = {
        {"expressions as arguments", u"add(40, 1 + 1)", "Integer 42"},
        {"commas inside brackets and quotes", u"add({1, 2}.GetLength(), 'a,b)'.GetLength())", "Integer 6"},
        {"a nested call", u"add(add(1, 2), add(3, 4))", "Integer 10"},
        {"texts", u"add('x', \"y\")", "String \"xy\""},
        {"too many arguments", u"add(1, 2, 3)", "error: test.qs(5):\nマクロ関数の引数の数が多すぎます。"},
        {"a missing parameter stays unbound", u"add(1)",
         "error: test.qs(5):\nadd(1): 定数式の中で使用できないシンボル 'y' があります。"},
        {"no argument list", u"add + 1", "error: test.qs(5):\nマクロ引数が指定されていません。"},
        {"an open argument list", u"add(1, (2)",
         "error: test.qs(5):\nマクロ引数が丸括弧で閉じられていません。"},
    };
    // For add(1) the outer number, 5, is the call in main and the inner one the first body line.
    // In the bracket case the lengths are 2 and 4, hence 6.
    for (const auto& test : cases) {
        EXPECT_EQ(RunSource(WithMain(kAdd, test.expression)).Describe(), test.result) << test.what;
    }
}

TEST(MacroCall, ExitMacroEndsTheReplayWithTheResult) {
    const char16_t* source =
        u"@Macro pick(n)\n"
        u"@If n > 0\n"
        u"@ExitMacro 'positive'\n"
        u"@EndIf\n"
        u"@ExitMacro 'other'\n"
        u"@Error 'never replayed'\n"
        u"@EndMacro\n";
    // pick(1) leaves from inside an open @If, before its @EndIf is replayed; pick(-1) skips that
    // block and takes the second exit. Replaying past an exit would reach @Error and fail the
    // call.
    EXPECT_EQ(RunSource(WithMain(source, u"pick(1) + pick(-1)")).Describe(), "String \"positiveother\"");
    EXPECT_EQ(RunSource(WithMain(u"@Macro none()\n@Local x := 1\n@EndMacro\n", u"none()")).error,
              "test.qs(5):\nマクロ関数に返り値がありません。");
}

TEST(MacroCall, AFailureInTheBodyNamesTheMacroAndItsLine) {
    const char16_t* source =
        u"@Macro bad(x)\n"
        u"@Local y := x\n"
        u"@Let y := nothing\n"
        u"@EndMacro\n";
    EXPECT_EQ(RunSource(WithMain(source, u"bad(1)")).error,
              "test.qs(6):\nbad(2): 定数式の中で使用できないシンボル 'nothing' があります。");
}

TEST(MacroCall, RecursionWorksUpToTheNestingLimit) {
    const char16_t* sum =
        u"@Macro sum(n)\n"
        u"@If n == 0\n"
        u"@ExitMacro 0\n"
        u"@EndIf\n"
        u"@ExitMacro n + sum(n - 1)\n"
        u"@EndMacro\n";
    // Nests 101 calls, n from 100 down to 0, which stays below the 128 reached in the next check.
    EXPECT_EQ(RunSource(WithMain(sum, u"sum(100)")).Describe(), "Integer 5050");

    const std::string error =
        RunSource(WithMain(u"@Macro down(n)\n@ExitMacro down(n + 1)\n@EndMacro\n", u"down(0)")).error;
    const std::string head = "test.qs(5):\n";
    const std::string prefix = "down(1): ";
    const std::string tail = "マクロ展開の入れ子が深すぎます。";
    // Without this check a short message would make the size subtraction below wrap around, and
    // substr would throw instead of the test failing plainly.
    ASSERT_GT(error.size(), head.size() + tail.size());
    EXPECT_EQ(error.substr(0, head.size()), head);
    EXPECT_EQ(error.substr(error.size() - tail.size()), tail);
    // Each of the 128 calls that fit into 256 directive blocks adds its prefix.
    std::size_t prefixes = 0;
    for (std::size_t at = error.find(prefix); at != std::string::npos; at = error.find(prefix, at + 1))
        ++prefixes;
    EXPECT_EQ(prefixes, 128u);
}

TEST(MacroCall, AMacroThatRemovesItselfFinishesItsReplay) {
    const char16_t* source =
        u"@Macro once()\n"
        u"@UndefMacro once\n"
        u"@Local after := 5\n"
        u"@ExitMacro after\n"
        u"@EndMacro\n";
    // The name is gone after the first body line, yet the remaining lines must still replay and
    // return the local's value.
    EXPECT_EQ(RunSource(WithMain(source, u"once()")).Describe(), "Integer 5");
}

TEST(MacroCall, PlainMacrosReceiveTheirArgumentsAsTexts) {
    MacroCompiler compiler;
    VQSExecutionImage image;
    compiler.Initialize(&image, "test.qs");
    const char16_t* lines[] = {u"@Macro joined", u"@ExitMacro @arg[0] + '|' + @arg[1] + '|' + @arg[2]",
                               u"@EndMacro"};
    for (const char16_t* line : lines) {
        VQSSourceStream statement(line);
        ASSERT_EQ(compiler.CompileStatement(&statement, 1, nullptr, true), nullptr);
    }
    auto* macro = static_cast<MacroRecord*>(compiler.macros_.FindValue(u"joined"));
    ASSERT_NE(macro, nullptr);

    VWideStringArray arguments;
    VQSSourceStream call(u"( x  y , 'a,b' ,(1, 2) ) tail");
    // Commas split only outside quotes and inner brackets. Blanks before a separator or the
    // closing bracket are dropped, while leading and inner ones stay, as the three expected texts
    // show.
    ASSERT_EQ(compiler.ParseMacroArguments(&arguments, &call), nullptr);
    ASSERT_EQ(arguments.GetCount(), 3);
    EXPECT_EQ(std::u16string(arguments.GetAt(0)->GetText()), u" x  y");
    EXPECT_EQ(std::u16string(arguments.GetAt(1)->GetText()), u" 'a,b'");
    EXPECT_EQ(std::u16string(arguments.GetAt(2)->GetText()), u"(1, 2)");
    EXPECT_EQ(call.GetToken(nullptr).Compare(u"tail"), 0);

    VQSObject* result = nullptr;
    ASSERT_EQ(compiler.ExpandMacroCall(macro, &arguments, &result), nullptr);
    const std::unique_ptr<VQSObject> value(result);
    EXPECT_EQ(script_harness::DescribeValue(value.get()), "String \" x  y| 'a,b'|(1, 2)\"");
    EXPECT_EQ(compiler.directiveBlocks_.GetCount(), 0);

    VWideStringArray none;
    VQSSourceStream empty(u"()");
    ASSERT_EQ(compiler.ParseMacroArguments(&none, &empty), nullptr);
    EXPECT_EQ(none.GetCount(), 0);
}

}  // namespace
