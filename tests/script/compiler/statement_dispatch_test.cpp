// The statement dispatcher in whole programs: keyword tables, the block gate of directive blocks,
// the trailing-text check, declarations that begin with a type name, Data blocks, the restriction
// inside macro functions, pattern macros and the epilogue macro.
#include <gtest/gtest.h>

#include <string>

#include "directive_test_support.h"
#include "tests/support/script_harness.h"

namespace {

using directive_test::ExpectErrors;
using directive_test::ExpectResults;
using directive_test::Failure;
using directive_test::Program;
using script_harness::RunSource;

// In the second program "@IF 1" keeps RETURN 7, and "@eLsE" has to be recognised for RETURN 8 to
// be skipped until "@endif".
TEST(StatementDispatch, KeywordsAndDirectivesIgnoreCase) {
    const Program programs[] = {
        {"lower-case statements",
         u"function main(array args)\n"
         u"  integer n := 2\n"
         u"  if n == 2\n"
         u"    n := n + 40\n"
         u"  endif\n"
         u"  return n\n"
         u"endfunc\n",
         42},
        {"mixed-case statements and directives",
         u"FUNCTION main(Array args)\n"
         u"@IF 1\n"
         u"  RETURN 7\n"
         u"@eLsE\n"
         u"  RETURN 8\n"
         u"@endif\n"
         u"EndFUNC\n",
         7},
    };
    ExpectResults(programs);
}

TEST(StatementDispatch, TextLeftAfterACompleteStatementIsRefused) {
    // The message names the first token left over. EndFunc accepts a word after it, so in "EndFunc
    // main extra" it is "extra" that is refused. The last case checks that a token outside ASCII
    // reaches the narrow message text intact.
    const Failure failures[] = {
        {"after a directive", u"@If 1\n@EndIf junk\n",
         "test.qs(2):\nステートメントの末尾に謎の構文 'junk' を発見しました。"},
        {"after a statement", u"Function main(Array args)\n  Return 1\nEndFunc main extra\n",
         "test.qs(3):\nステートメントの末尾に謎の構文 'extra' を発見しました。"},
        {"a wide token in the message", u"@If 1\n@Else \u7d42\u308f\u308a\n@EndIf\n",
         "test.qs(2):\nステートメントの末尾に謎の構文 '終わり' を発見しました。"},
    };
    ExpectErrors(failures);
}

TEST(StatementDispatch, ATypeNameStartsADeclarationUnlessAnOperatorFollows) {
    // The first result is 5 plus the length 2 of "ab". In the second program the ":=" right behind
    // the type name keeps the line from being read as a declaration without a variable name.
    const Program programs[] = {
        {"built-in type in lower case",
         u"Function main(Array args)\n  string s := \"ab\"\n  integer n := 5\n  Return n + "
         u"s.GetLength()\nEndFunc\n",
         7},
        {"type name followed by an assignment is an expression",
         u"Function main(Array args)\n  Integer := 3\n  String := \"x\"\n  Return 1\nEndFunc\n", 1},
    };
    ExpectResults(programs);
}

TEST(StatementDispatch, DirectiveBlocksSkipAndRecordLines) {
    // Inside a skipped block nested directives must still be counted. In the first program the
    // inner @Else and @EndIf belong to the inner "@If 1", so only the outer @Else opens the lines
    // that return 42; without the count, "Return 2" would be compiled. In the second, the first
    // @Next ends the inner loop, and the total is (1 + 2) * (1 + 2 + 3) = 18. In the third, the
    // @Error would fail the compilation if it ran while being recorded.
    const Program programs[] = {
        {"skipped lines are not compiled",
         u"Function main(Array args)\n"
         u"@If 0\n"
         u"  !!! not a statement at all\n"
         u"@If 1\n"
         u"  Return 1\n"
         u"@Else\n"
         u"  Return 2\n"
         u"@EndIf\n"
         u"@Else\n"
         u"  Return 42\n"
         u"@EndIf\n"
         u"EndFunc\n",
         42},
        {"an @For body is recorded with its nested @For",
         u"Function main(Array args)\n"
         u"  Integer total := 0\n"
         u"@For as i := 1 to 2\n"
         u"@For as j := 1 to 3\n"
         u"  total := total + i * j\n"
         u"@Next\n"
         u"@Next\n"
         u"  Return total\n"
         u"EndFunc\n",
         18},
        {"a macro body is recorded, not run, until the macro is used",
         u"@Macro never\n"
         u"@Error \"the body ran\"\n"
         u"@EndMacro\n"
         u"Function main(Array args)\n"
         u"  Return 3\n"
         u"EndFunc\n",
         3},
    };
    ExpectResults(programs);
}

TEST(StatementDispatch, InsideAMacroFunctionOnlyDirectivesAreCompiled) {
    // A macro used inside an expression yields the constant given to @ExitMacro: x arrives as 21,
    // @Let makes it 42, and main returns that.
    const Program allowed[] = {{"directives in a macro function",
                                u"@Macro twice(x)\n"
                                u"@Let x := x * 2\n"
                                u"@ExitMacro x\n"
                                u"@EndMacro\n"
                                u"Function main(Array args)\n"
                                u"  Return twice(21)\n"
                                u"EndFunc\n",
                                42}};
    ExpectResults(allowed);
    const Failure refused[] = {{"an assignment in a macro function",
                                u"@Macro f(x)\n"
                                u"y := x\n"
                                u"@EndMacro\n"
                                u"Function main(Array args)\n"
                                u"  Integer y\n"
                                u"  Return f(1)\n"
                                u"EndFunc\n",
                                "test.qs(6):\nf(1): マクロ関数内では擬似命令以外は使用できません。"}};
    ExpectErrors(refused);
}

TEST(StatementDispatch, LinesOfADataBlockAreConstants) {
    // One line can hold several elements separated by commas, and an element may lack a name. The
    // sum is 10 + 12 plus a literal 20 in the Return statement; the unnamed element is not read.
    const Program programs[] = {
        {"named and unnamed elements",
         u"Data table\n"
         u"  first := 10, := 20\n"
         u"  third := 12\n"
         u"EndData\n"
         u"Function main(Array args)\n"
         u"  Return table.first + table.third + 20\n"
         u"EndFunc\n",
         42},
    };
    ExpectResults(programs);
}

TEST(StatementDispatch, PatternMacrosAreTriedOnlyInTheirMode) {
    // A pattern is matched from the statement's first character: its leading blank passes the
    // indentation. The macro doubles what a Return statement returns.
    const std::u16string definition =
        u"@Macro twice \" Return (%x)\"\n"
        u"@Compile \"Return (\" + @arg[0] + \") * 2\"\n"
        u"@EndMacro\n";
    const std::u16string body = u"Function main(Array args)\n  Return 21\nEndFunc\n";
    // In the first program %x takes the text "21", @arg[0] hands it to @Compile, and "Return (21)
    // * 2" gives 42. The last program separates watching from replacing: the macro raises seen to
    // 1 before the Return statement it matched is compiled, and its answer of 1 lets that
    // statement through, giving 40 + 1. Had the macro not run, the result would be 40.
    const Program programs[] = {
        // The statement the macro compiles is not tried again: it would double once more.
        {"pattern mode", u"@Let @macromode := 1\n" + definition + body, 42},
        {"mode 0 tries no pattern", definition + body, 21},
        {"a macro's constant of 0 disables it",
         u"@Let @macromode := 1\n" + definition + u"@Let twice := 0\n" + body, 21},
        {"a macro that answers a non-zero Integer lets the statement go on",
         u"@Let @macromode := 1\n"
         u"Constant seen := 0\n"
         u"@Macro watch \" Return (%x)\"\n"
         u"@Let seen := seen + 1\n"
         u"@ExitMacro 1\n"
         u"@EndMacro\n"
         u"Function main(Array args)\n"
         u"  Return 40 + seen\n"
         u"EndFunc\n",
         41},
    };
    ExpectResults(programs);
}

// The variable starts at 1, and main is compiled before the macro's assignment is. The result 42
// shows that this assignment still takes effect before main runs. It is an ordinary statement,
// which is accepted here although a macro called as a function refuses it.
TEST(StatementDispatch, TheEpilogueMacroRunsWhenTheCompilationFinishes) {
    const script_harness::RunResult run = RunSource(
        u"Variable Integer g := 1\n"
        u"@Macro @epilogue\n"
        u"g := 42\n"
        u"@EndMacro\n"
        u"Function main(Array args)\n"
        u"  Return g\n"
        u"EndFunc\n");
    EXPECT_TRUE(run.IsInteger(42)) << run.Describe();
}

TEST(StatementDispatch, AnOpenBlockAtTheEndIsReportedAtTheLastLine) {
    const Failure failures[] = {
        {"While", u"Function main(Array args)\n  While 1\n  Return 1\n",
         "test.qs(3):\nWhile ブロックが閉じられていません。"},
        {"Function", u"Function main(Array args)\n  Return 1\n",
         "test.qs(2):\nFunction ブロックが閉じられていません。"},
    };
    ExpectErrors(failures);
}

}  // namespace
