// The directives that report and that work on compile-time values: "@Error" and "@Warning" through
// the compiler's reports, "@Compile" with text made at compile time, "@Let", "@Local" and
// "@Literal", and a table of broken directives with their messages and lines.
#include "tests/script/compiler/directive_test_support.h"

#include "script/runtime/image/execution_image.h"

namespace {

using directive_test::Main;

TEST(DirectiveMessage, ErrorStopsTheProgramsCompilerWithItsTextAndLine) {
    const std::u16string source =
        Main(u"  Return 1\n", u"Constant PART := \"disk\"\n\n@Error PART + \" is full\"\n");
    const script_harness::RunResult run = script_harness::RunSource(source);
    // The directive answers what the report answered; the line reader's report of that text does
    // not name the place a second time.
    EXPECT_EQ(run.error, "test.qs(3):\ndisk is full");
}

// The collecting compiler answers null to a report, so the source is compiled to its end. The
// second error shows that a directive inside an @If block reports its own source line.
TEST(DirectiveMessage, TheBaseCompilerCountsErrorsAndGoesOn) {
    VQSExecutionImage image;
    const std::vector<std::string> errors =
        directive_test::CompileCollecting(u"@Error \"first\"\n@If 1\n@Error \"second\"\n@EndIf\n", &image);
    const std::vector<std::string> expected = {"1: first", "3: second"};
    EXPECT_EQ(errors, expected);
}

TEST(DirectiveMessage, WarningsAreReportedAndCompilingGoesOn) {
    const script_harness::RunResult run = script_harness::RunSource(
        Main(u"@Warning \"in main\"\n  Return 2\n", u"@Warning 'first ' + \"warning\"\n"));
    EXPECT_TRUE(run.IsInteger(2)) << run.Describe();
    const std::vector<std::string> expected = {"test.qs(1):\nfirst warning", "test.qs(3):\nin main"};
    EXPECT_EQ(run.warnings, expected);
}

// The text is built when its line is reached: n is declared while N is 3, and only then does the
// second @Compile set N to 5, so the result is 3 * 10 + 5. An @If opened by compiled text stays
// open after the text ends and skips the first Return.
TEST(DirectiveMessage, CompileCompilesTextMadeAtCompileTime) {
    const directive_test::Program programs[] = {
        {"a statement", Main(u"@Compile \"Return \" + String(6 * 7)\n"), 42},
        {"a declaration and a directive",
         Main(u"@Compile 'Integer n := ' + String(N)\n@Compile \"@Let N := 5\"\n  Return n * 10 + N\n",
              u"Constant N := 3\n"),
         35},
        {"an @If opened by compiled text gates the following lines",
         Main(u"@Compile \"@If 0\"\n  Return 1\n@EndIf\n  Return 2\n"), 2},
    };
    directive_test::ExpectResults(programs);
}

// Both programs contain the same assignment under the same macro, so 100 against 5 comes only from
// the way the line reaches the compiler.
TEST(DirectiveMessage, CompiledTextIsNotRewrittenByPatternMacros) {
    const std::u16string macro = u"@Let @macromode := 1\n@Macro setter: x := (%x)\n  x := 100\n@EndMacro\n";
    const directive_test::Program programs[] = {
        {"a line of the source", Main(u"  Integer x\n  x := 5\n  Return x\n", macro), 100},
        {"the same line compiled from text", Main(u"  Integer x\n@Compile \"x := 5\"\n  Return x\n", macro),
         5},
    };
    directive_test::ExpectResults(programs);
}

// A becomes 1 + 2 * 3 = 7, hence 72. A @Local without a value counts as 0 in the sum, so the list
// gives 0 + 50 + 0. In the nested blocks R is 2 inside; after the inner @EndIf the outer v of 1 is
// visible again and R becomes 2 * 10 + 1.
TEST(DirectiveMessage, LetAndLocalSetCompileTimeValues) {
    const directive_test::Program programs[] = {
        {"@Let assigns a constant", Main(u"  Return C\n", u"Constant C := 1\n@Let C := C + 41\n"), 42},
        {"@Let with a compound assignment",
         Main(u"  Return A * 10 + B\n", u"Constant A := 1\nConstant B := 2\n@Let A += B * 3\n"), 72},
        {"@Local declares a list with and without values",
         Main(u"  Return R\n",
              u"Constant R := 0\n@If 1\n@Local a, b := 2 + 3, c\n@Let R := a * 100 + b * 10 + c\n"
              u"@EndIf\n"),
         50},
        {"an inner block's variable hides the outer one",
         Main(u"  Return R\n",
              u"Constant R := 0\n@If 1\n@Local v := 1\n@If 1\n@Local v := 2\n@Let R := v\n@EndIf\n"
              u"@Let R := R * 10 + v\n@EndIf\n"),
         21},
    };
    directive_test::ExpectResults(programs);
}

// The string a literal yields is compiled as source text, so "2" gives the Integer 2. TEXT keeps
// the expression String(N) and not its value: the first use sees N as 1, the second sees 5, which
// makes 1 * 10 + 5.
TEST(DirectiveMessage, LiteralsAreStoredAsTextAndReplaced) {
    const directive_test::Program programs[] = {
        {"a later definition replaces an earlier one",
         Main(u"  Return VALUE\n", u"@Literal \"VALUE\" := \"1\"\n@Literal \"VALUE\" := \"2\"\n"), 2},
        {"the text is kept as written and evaluated at each use",
         Main(u"  Integer a := TEXT\n@Let N := 5\n  Return a * 10 + TEXT\n",
              u"Constant N := 1\n@Literal \"TEXT\" :=   String(N)\n"),
         15},
    };
    directive_test::ExpectResults(programs);
}

// Only the first error is compared, so rows may leave an @If open; it is there because @Local
// needs a block around it. Text that compiles itself must end in the nesting error, reported at
// the line of the source that started it.
TEST(DirectiveMessage, BrokenDirectivesAreReportedWithTheirLines) {
    const directive_test::Failure failures[] = {
        {"@Error with a number", u"\n@Error 5\n",
         "test.qs(2):\nエラーメッセージに文字列が指定されていません。"},
        {"@Warning with an Array", u"@Warning {\"a\"}\n",
         "test.qs(1):\n警告メッセージに文字列が指定されていません。"},
        {"@Error without text", u"@Error\n", "test.qs(1):\n定数式の解析中に行末に到達しました。"},
        {"@Error with a bad expression", u"@Error \"a\" +\n\n",
         "test.qs(1):\n定数式の解析中に行末に到達しました。"},
        {"@Compile with a number", u"@Compile 12\n",
         "test.qs(1):\n@Compile 文に文字列が指定されていません。"},
        {"@Compile of text that compiles itself", u"Constant S := \"@Compile S\"\n@Compile S\n",
         "test.qs(2):\nマクロ展開の入れ子が深すぎます。"},
        {"@Compile of a broken statement", u"\n\n@Compile \"@EndIf\"\n",
         "test.qs(3):\n@EndIf に対応する @If がありません。"},
        {"@Let of an unknown name", u"@Let zz := 1\n",
         "test.qs(1):\n定数式の中で使用できないシンボル 'zz' があります。"},
        {"@Local outside any block", u"@Local v\n", "test.qs(1):\n@Local 文はマクロブロック内で有効です"},
        {"@Local of a name that is not a word", u"@If 1\n@Local +\n",
         "test.qs(2):\nマクロ変数名が不正です。"},
        {"@Local of a name twice", u"@If 1\n@Local a := 1, a\n",
         "test.qs(2):\nマクロ変数 'a' はすでに定義されています。"},
        {"@Local with text after a name", u"@If 1\n@Local a b\n",
         "test.qs(2):\nステートメントの末尾に謎の構文 'b' を発見しました。"},
        {"@Local with a bad value", u"@If 1\n@Local a := nothing, b\n",
         "test.qs(2):\n定数式の中で使用できないシンボル 'nothing' があります。"},
        {"@Literal without quotes", u"@Literal NAME := \"x\"\n",
         "test.qs(1):\nリテラル定数名が \" 記号で囲まれていません。"},
        {"@Literal with an unclosed name", u"@Literal \"NAME := \"x\"\n",
         "test.qs(1):\nリテラル定数名が \" 記号で閉じられていません。"},
        {"@Literal with a bad name", u"@Literal \"+\" := \"x\"\n", "test.qs(1):\nリテラル定数名が不正です。"},
        {"@Literal without :=", u"@Literal \"NAME\" \"x\"\n",
         "test.qs(1):\n文字列式が := 演算子で結び付けられていません。"},
        {"@UndefMacro with text after the name", u"@UndefMacro a b\n",
         "test.qs(1):\nステートメントの末尾に謎の構文 'b' を発見しました。"},
    };
    directive_test::ExpectErrors(failures);
}

}  // namespace
