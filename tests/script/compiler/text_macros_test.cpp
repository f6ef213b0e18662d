// Text macros in whole programs: "@<" expression ">" and literal names replaced by text before a
// statement is compiled, quoted texts left alone, the macro modes, the three messages, and text
// that keeps making statements.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/script_harness.h"

namespace {

using script_harness::RunSource;

// main's body between the function's first and last lines.
std::u16string Main(const std::u16string& body, const std::u16string& before = u"") {
    return before + u"Function main(Array args)\n" + body + u"EndFunc\n";
}

TEST(TextMacros, OperatorsAndLiteralsBecomeText) {
    struct Case {
        const char* what;
        std::u16string source;
        std::int64_t result;
    };
    const Case cases[] = {
        {"a literal's value replaces its name",
         Main(u"  Return ANSWER\n", u"@Literal \"ANSWER\" := '40 + 2'\n"), 42},
        {"the operator's String replaces it", Main(u"  Return @<\"4\" + \"2\">\n"), 42},
        {"two operators and a literal on one line",
         Main(u"  Return @<'4'>@<'1'> + ONE\n", u"@Literal \"ONE\" := \"1\"\n"), 42},
        {"only whole words are literal names",
         Main(u"  Integer nn := 40\n  Return nn + n\n", u"@Literal \"n\" := '2'\n"), 42},
        {"quoted texts are left alone",
         Main(u"  Return \"@<'x'> ANSWER\".GetLength() + 'ANSWER'.GetLength()\n",
              u"@Literal \"ANSWER\" := '40 + 2'\n"),
         19},
    };
    for (const Case& c : cases) {
        const script_harness::RunResult run = RunSource(c.source);
        EXPECT_TRUE(run.IsInteger(c.result)) << c.what << ": " << run.Describe();
    }
}

TEST(TextMacros, TheModeDecidesWhetherAndWhenTextMacrosApply) {
    // Mode 8 keeps the literal's name: here it is a variable again.
    const std::u16string noMacros = Main(
        u"  Integer ANSWER := 5\n"
        u"@Literal \"ANSWER\" := '40 + 2'\n"
        u"@Let @macromode := 8\n"
        u"  Return ANSWER\n");
    EXPECT_TRUE(RunSource(noMacros).IsInteger(5)) << RunSource(noMacros).Describe();

    // With flag 4 the pattern macros see the text before the literal is expanded.
    const std::u16string definitions =
        u"@Literal \"SEVEN\" := '7'\n"
        u"@Macro unexpanded \" Return SEVEN\"\n"
        u"@Compile \"Return 1\"\n"
        u"@EndMacro\n";
    const std::u16string body = u"  Return SEVEN\n";
    EXPECT_TRUE(RunSource(Main(body, u"@Let @macromode := 1\n" + definitions)).IsInteger(7));
    EXPECT_TRUE(RunSource(Main(body, u"@Let @macromode := 5\n" + definitions)).IsInteger(1));
}

TEST(TextMacros, BadOperatorsAndLiteralsAreReported) {
    struct Case {
        const char* what;
        std::u16string source;
        const char* error;
    };
    const Case cases[] = {
        {"an operator without its bracket", Main(u"  Return @<\"1\"\n"),
         "test.qs(2):\nテキストマクロ演算子が '>' 括弧で閉じられていません。"},
        {"an operator that is not a String", Main(u"  Return @<1>\n"),
         "test.qs(2):\nテキストマクロ演算子のパラメータが文字列型でありません。"},
        {"a literal that is not a String", Main(u"  Return N\n", u"@Literal \"N\" := 5\n"),
         "test.qs(3):\nリテラルの評価値が文字列型でありません。"},
    };
    for (const Case& c : cases) EXPECT_EQ(RunSource(c.source).error, c.error) << c.what;
}

TEST(TextMacros, TextThatKeepsMakingStatementsEndsWithAnError) {
    // The literal expands to a directive that compiles the literal's name again.
    EXPECT_EQ(RunSource(u"@Literal \"L\" := '@Compile \"L\"'\nL\n").error,
              "test.qs(2):\nマクロ展開の入れ子が深すぎます。");
}

}  // namespace
