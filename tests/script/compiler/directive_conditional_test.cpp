// Conditional compilation: "@If" in its block and one-line forms, "@ElseIf", "@Else", "@EndIf",
// the states that decide which lines are compiled, the block variables that "@Local" puts into an
// "@If" block, and directive blocks left open at the end of the source.
#include "tests/script/compiler/directive_test_support.h"

#include "script/runtime/image/execution_image.h"

namespace {

using directive_test::Main;

// The rows check the value main returns, because a line kept or skipped by mistake can still
// compile. If "n := 100" under "@If 0" were kept, the second program would return 101 instead of
// 2.
TEST(DirectiveConditional, TheBlockFormSelectsLines) {
    // The chain adds a different power of ten in each branch, so the result tells which branches
    // were compiled: 100 means the third alone, while 1100 would mean that a later true @ElseIf
    // was taken too. The names and lists in untaken conditions would be errors if evaluated.
    // Conditionals inside skipped lines must still be paired up, or the inner @Else would be taken
    // for the outer one and the fourth return would not be reached.
    const directive_test::Program programs[] = {
        {"a false condition skips to @Else",
         Main(u"@If 0\n  Return 1\n@Else\n  Return 2\n@EndIf\n  Return 3\n"), 2},
        {"lines after @EndIf are compiled again",
         Main(u"  Integer n := 1\n@If 0\n  n := 100\n@EndIf\n  n := n + 1\n  Return n\n"), 2},
        {"the first true branch of a chain is taken, and only it",
         Main(u"  Integer n := 0\n"
              u"@If 0\n  n := n + 1\n"
              u"@ElseIf 0\n  n := n + 10\n"
              u"@ElseIf 1\n  n := n + 100\n"
              u"@ElseIf 1\n  n := n + 1000\n"
              u"@Else\n  n := n + 10000\n"
              u"@EndIf\n  Return n\n"),
         100},
        {"a taken branch ends at @ElseIf whatever its condition",
         Main(u"  Integer n := 0\n@If 1\n  n := n + 1\n@ElseIf 1\n  n := n + 10\n@Else\n  n := n + 100\n"
              u"@EndIf\n  Return n\n"),
         1},
        {"conditions are constant expressions over constants",
         Main(u"@If LEVEL >= 2 && NAME == \"full\"\n  Return 1\n@Else\n  Return 2\n@EndIf\n",
              u"Constant LEVEL := 3\nConstant NAME := \"full\"\n"),
         1},
        {"an empty String is false, any other String true",
         Main(u"  Integer n := 0\n@If \"\"\n  n := 1\n@EndIf\n@If \"x\"\n  n := n + 2\n@EndIf\n  Return n\n"),
         2},
        {"conditions of branches that cannot be taken are not evaluated",
         Main(u"@If 1\n  Return 5\n@ElseIf no_such_name\n@ElseIf {1}\n@EndIf\n"), 5},
        {"an @If inside skipped lines cannot make lines live",
         Main(u"@If 0\n@If 1\n  Return 1\n@ElseIf 1\n  Return 2\n@Else\n  Return 3\n@EndIf\n"
              u"@Else\n  Return 4\n@EndIf\n"),
         4},
        {"skipped lines may hold anything but conditional directives",
         Main(u"@If 0\n  ) this is not script\n@Error \"not reported\"\n@For ???\n@EndIf\n  Return 6\n"), 6},
        {"nested blocks inside a live branch",
         Main(u"@If 1\n@If 0\n  Return 1\n@Else\n@If 1\n  Return 7\n@EndIf\n@EndIf\n@EndIf\n"), 7},
    };
    directive_test::ExpectResults(programs);
}

// The assignment after then or else changes the constant X while the source is being compiled, so
// the Return on a later line sees the new value.
TEST(DirectiveConditional, TheOneLineFormAssignsWithoutABlock) {
    // This goes in front of main in each program. The sources are separate, so X starts at 1 every
    // time: "else X += 40" gives 41 and "X := X * 3" gives 3.
    const std::u16string constant = u"Constant X := 1\n";
    // In the last row the one-line @If stands in skipped lines. It must neither assign nor open a
    // block: X stays 1, the @Else turns the outer @If live, and the result is 1 + 10 = 11. Had the
    // assignment run, the result would be 19.
    const directive_test::Program programs[] = {
        {"then runs when the condition holds", Main(u"@If 1 then X := 5\n  Return X\n", constant), 5},
        {"then does nothing when it fails", Main(u"@If 0 then X := 5\n  Return X\n", constant), 1},
        {"else runs when the condition fails", Main(u"@If 0 then X := 5 else X := 7\n  Return X\n", constant),
         7},
        {"else alone", Main(u"@If X == 2 else X += 40\n  Return X\n", constant), 41},
        {"the words ignore case", Main(u"@If 1 THEN X := X * 3 ELSE X := 0\n  Return X\n", constant), 3},
        {"compound assignments", Main(u"@If 1 then X *= 6\n  Return X\n", constant), 6},
        {"not inside skipped lines", Main(u"@If 0\n@If 1 then X := 9\n@EndIf\n  Return X\n", constant), 1},
        {"no block stays open: the next @Else belongs to the outer @If",
         Main(u"@If 0\n@If 1 then X := 9\n@Else\n  Return X + 10\n@EndIf\n", constant), 11},
    };
    directive_test::ExpectResults(programs);
}

// The first half shows that the block variable hides a constant without overwriting it, the second
// that the variable itself is gone after @EndIf.
TEST(DirectiveConditional, ALocalOfAnIfBlockLivesUntilItsEndIf) {
    // A is set inside the block and takes the local 4; B is set after @EndIf and takes the
    // constant 1, so the result is 4 * 10 + 1 = 41. A local that outlived its block would give 44,
    // and one that hid nothing would give 11.
    const directive_test::Program inside[] = {
        {"a block variable hides the constant of its name",
         Main(u"  Return A * 10 + B\n",
              u"Constant v := 1\n@If 1\n@Local v := 4\nConstant A := v\n@EndIf\nConstant B := v\n"),
         41},
    };
    directive_test::ExpectResults(inside);

    const directive_test::Failure gone[] = {
        {"after @EndIf the name is unknown", u"@If 1\n@Local w := 4\n@EndIf\nConstant C := w\n",
         "test.qs(4):\n定数式の中で使用できないシンボル 'w' があります。"},
    };
    directive_test::ExpectErrors(gone);
}

TEST(DirectiveConditional, EveryDirectiveBlockLeftOpenIsReportedInnermostFirst) {
    VQSExecutionImage image;
    // This collects the whole list of errors instead of comparing one text, since a check that
    // ended at the first error would see only the @For.
    const std::vector<std::string> errors = directive_test::CompileCollecting(
        u"@If 1\n@If 0\n\n@Else\n@For as i to 1\n  Return 1\n@Macro m\n", &image);
    // The "@Macro" line is recorded by the "@For": it opens nothing.
    const std::vector<std::string> expected = {"5: @For ブロックが閉じられていません。",
                                               "2: @If ブロックが閉じられていません。",
                                               "1: @If ブロックが閉じられていません。"};
    // Comparing the vectors checks the order and the count too, so an extra report for the @Macro
    // line would fail the test.
    EXPECT_EQ(errors, expected);
}

// The rows cover directives with no matching @If, conditions that cannot be evaluated or have no
// truth value, and blocks still open at the end of the source.
TEST(DirectiveConditional, MisplacedDirectivesAndBadConditionsAreReported) {
    const directive_test::Failure failures[] = {
        {"a second @Else", u"@If 1\n@Else\n@Else\n@EndIf\n",
         "test.qs(3):\n@Else に対応する @If がありません。"},
        {"@ElseIf after @Else", u"@If 0\n@Else\n@ElseIf 1\n@EndIf\n",
         "test.qs(3):\n@ElseIf に対応する @If がありません。"},
        {"@EndIf without @If", u"\n@EndIf\n", "test.qs(2):\n@EndIf に対応する @If がありません。"},
        {"@Else without @If", u"@Else\n", "test.qs(1):\n@Else に対応する @If がありません。"},
        {"@ElseIf without @If", u"@ElseIf 1\n", "test.qs(1):\n@ElseIf に対応する @If がありません。"},
        {"the one-line form opens no block", u"@If 1 then 1\n@EndIf\n",
         "test.qs(2):\n@EndIf に対応する @If がありません。"},
        {"@EndIf cannot close an @For", u"@If 1\n@For as i := 1 to 2\n@EndIf\n@Next\n@EndIf\n",
         "test.qs(4):\n@For(1): @EndIf に対応する @If がありません。"},
        {"a condition without truth", u"@If {1, 2}\n@EndIf\n", "test.qs(1):\n条件式の型が不正です。"},
        {"an @ElseIf condition without truth", u"@If 0\n@ElseIf 1.5\n@EndIf\n",
         "test.qs(2):\n条件式の型が不正です。"},
        {"an unknown name in a condition", u"@If undefined_name\n@EndIf\n",
         "test.qs(1):\n定数式の中で使用できないシンボル 'undefined_name' があります。"},
        {"an @If without a condition", u"@If\n", "test.qs(1):\n定数式の解析中に行末に到達しました。"},
        {"the then-expression is evaluated in assignment mode, so its errors count",
         u"@If 1 then nothing := 1\n",
         "test.qs(1):\n定数式の中で使用できないシンボル 'nothing' があります。"},
        {"text after @Else", u"@If 1\n@Else 1\n@EndIf\n",
         "test.qs(2):\nステートメントの末尾に謎の構文 '1' を発見しました。"},
        {"an @If left open at the end",
         directive_test::Main(u"  Return 1\n", u"Constant a := 1\n@If a == 1\n"),
         "test.qs(2):\n@If ブロックが閉じられていません。"},
        {"an @If whose lines are skipped to the end", u"\n@If 0\n" + directive_test::Main(u"  Return 1\n"),
         "test.qs(2):\n@If ブロックが閉じられていません。"},
        {"an @Else left open", u"@If 0\n@Else\n", "test.qs(1):\n@If ブロックが閉じられていません。"},
    };
    directive_test::ExpectErrors(failures);
}

}  // namespace
