// Text macros in whole programs: "@<" expression ">" and literal names replaced by text before a
// statement is compiled, quoted texts left alone, the macro modes, the three messages, and text
// that keeps making statements.
#include <gtest/gtest.h>

#include <string>

#include "directive_test_support.h"
#include "tests/support/script_harness.h"

namespace {

using directive_test::Main;
using script_harness::RunSource;

TEST(TextMacros, OperatorsAndLiteralsBecomeText) {
    const directive_test::Program programs[] = {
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
    directive_test::ExpectResults(programs);
}

// The operator is found wherever it stands in the statement, its "@" and "<" in the same or in
// neighbouring groups of units, and in the statement's last units; an "@" alone expands nothing.
TEST(TextMacros, AnOperatorIsFoundAtEveryPlaceInTheStatement) {
    for (int spaces = 0; spaces < 9; ++spaces) {
        const std::u16string indent(static_cast<std::size_t>(spaces), u' ');
        const std::u16string lines[] = {
            u"  Return " + indent + u"@<'42'>\n",
            u"  Return 40 +" + indent + u" @<'2'>\n",
            u"  Return " + indent + u"\"@ <\".GetLength() + 39\n",
        };
        for (const std::u16string& line : lines) {
            const script_harness::RunResult run = RunSource(Main(line));
            EXPECT_TRUE(run.IsInteger(42)) << spaces << " spaces: " << run.Describe();
        }
    }
}

TEST(TextMacros, TheModeDecidesWhetherAndWhenTextMacrosApply) {
    // The pattern matches the statement only while the literal's name is not yet replaced.
    const std::u16string definitions =
        u"@Literal \"SEVEN\" := '7'\n"
        u"@Macro unexpanded \" Return SEVEN\"\n"
        u"@Compile \"Return 1\"\n"
        u"@EndMacro\n";
    const directive_test::Program programs[] = {
        {"mode 8 keeps the literal's name, here a variable again",
         Main(u"  Integer ANSWER := 5\n"
              u"@Literal \"ANSWER\" := '40 + 2'\n"
              u"@Let @macromode := 8\n"
              u"  Return ANSWER\n"),
         5},
        {"text macros before the patterns",
         Main(u"  Return SEVEN\n", u"@Let @macromode := 1\n" + definitions), 7},
        {"flag 4: text macros after the patterns",
         Main(u"  Return SEVEN\n", u"@Let @macromode := 5\n" + definitions), 1},
    };
    directive_test::ExpectResults(programs);
}

TEST(TextMacros, BadOperatorsAndLiteralsAreReported) {
    const directive_test::Failure failures[] = {
        {"an operator without its bracket", Main(u"  Return @<\"1\"\n"),
         "test.qs(2):\nテキストマクロ演算子が '>' 括弧で閉じられていません。"},
        {"an operator that is not a String", Main(u"  Return @<1>\n"),
         "test.qs(2):\nテキストマクロ演算子のパラメータが文字列型でありません。"},
        {"a literal that is not a String", Main(u"  Return N\n", u"@Literal \"N\" := 5\n"),
         "test.qs(3):\nリテラルの評価値が文字列型でありません。"},
    };
    directive_test::ExpectErrors(failures);
}

TEST(TextMacros, TextThatKeepsMakingStatementsEndsWithAnError) {
    // The literal expands to a directive that compiles the literal's name again.
    EXPECT_EQ(RunSource(u"@Literal \"L\" := '@Compile \"L\"'\nL\n").error,
              "test.qs(2):\nマクロ展開の入れ子が深すぎます。");
}

}  // namespace
