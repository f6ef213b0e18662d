// Macros: macro functions, pattern macros (quoted or ":" patterns) that rewrite statements, plain
// macros, the constant that names a pattern or plain macro, "@ExitMacro", "@UndefMacro", and the
// messages of broken definitions.
#include "tests/script/compiler/directive_test_support.h"

#include "script/runtime/image/execution_image.h"

namespace {

using directive_test::Main;

// Pattern macros apply only with the mode's first flag.
const std::u16string kPatternMode = u"@Let @macromode := 1\n";

// A macro function runs at compile time and its @ExitMacro value takes the place of the call. In
// count_to(4) the first @ExitMacro leaves the loop with n at 4, the line after @Next still runs,
// and the second one returns 40. The KIND row gives 20 only if @isdefined finds no constant named
// two, since KIND is added to the 20.
TEST(DirectiveMacro, MacroFunctionsGiveTheirValueToExpressions) {
    const directive_test::Program programs[] = {
        {"parameters and the value",
         Main(u"  Return square(7)\n", u"@Macro square(x)\n@ExitMacro x * x\n@EndMacro\n"), 49},
        {"an empty parameter list",
         Main(u"  Return answer()\n", u"@Macro answer()\n@ExitMacro 42\n@EndMacro\n"), 42},
        {"several parameters and block variables",
         Main(u"  Return mix(2, 3)\n",
              u"@Macro mix(a, b)\n@Local t := a * 10\n@Let t += b\n@ExitMacro t\n@EndMacro\n"),
         23},
        {"a macro function makes no constant that would hide it",
         Main(u"  Return two() * 10 + KIND\n",
              u"@Macro two()\n@ExitMacro 2\n@EndMacro\nConstant KIND := @isdefined(\"two\")\n"),
         20},
        {"@ExitMacro in an @For ends only the loop",
         Main(u"  Return count_to(4)\n",
              u"@Macro count_to(limit)\n@Local n := 0\n@For as i := 1 to 100\n@Let n := i\n@If i == limit\n"
              u"@ExitMacro\n@EndIf\n@Next\n@ExitMacro n * 10\n@EndMacro\n"),
         40},
        {"lines after @ExitMacro are not compiled",
         Main(u"  Return early()\n", u"@Macro early()\n@ExitMacro 1\n@Error \"not reached\"\n@EndMacro\n"),
         1},
    };
    directive_test::ExpectResults(programs);
}

// Defining a pattern or plain macro creates a constant of its name with the value -1. A constant
// that exists already keeps its value, here 5, and @UndefMacro removes the macro but not the
// constant.
TEST(DirectiveMacro, PatternAndPlainMacrosNameATrueConstant) {
    const directive_test::Program programs[] = {
        {"a pattern macro", Main(u"  Return swap\n", u"@Macro swap: swap (%t) , (%t)\n@EndMacro\n"), -1},
        {"a plain macro", Main(u"  Return plain\n", u"@Macro plain\n@EndMacro\n"), -1},
        {"an existing constant is kept", Main(u"  Return m\n", u"Constant m := 5\n@Macro m\n@EndMacro\n"), 5},
        {"the constant stays after @UndefMacro",
         Main(u"  Return p\n", u"@Macro p\n@EndMacro\n@UndefMacro p\n"), -1},
    };
    directive_test::ExpectResults(programs);
}

// Macros are tried in the order of their names until one matches the whole statement and does not
// end with a true value. The constant of a macro's name works as its switch, so @Let can turn it
// off and on between two statements.
TEST(DirectiveMacro, PatternMacrosRewriteStatements) {
    // The text macros paste the matched pieces: for "swap x, y" the body becomes t := x, x := y, y
    // := t. The temporary t is not declared by the macro, so the calling function must have one.
    const std::u16string swap =
        u"@Macro swap: swap (%t) , (%t)\n"
        u"  t := @<@arg[0]>\n"
        u"  @<@arg[0]> := @<@arg[1]>\n"
        u"  @<@arg[1]> := t\n"
        u"@EndMacro\n";
    // Both patterns match the same statement, and the amounts 1 and 100 show in the result which
    // of them ran and how often.
    const std::u16string bumps =
        u"@Macro a_first \" bump (%t)\"\n  @<@arg[0]> += 1\n@EndMacro\n"
        u"@Macro b_second ' bump (%t)'\n  @<@arg[0]> += 100\n@EndMacro\n";
    // The body matches its own pattern, so a result of 100 also requires that the expanded line is
    // not rewritten again; otherwise the expansion would have no end.
    const std::u16string setter = u"@Macro setter: x := (%x)\n  x := 100\n@EndMacro\n";
    const std::u16string variables = u"  Integer x := 1\n  Integer y := 2\n  Integer t\n";
    // In the row that switches a_first off, the first bump goes to b_second and adds 100, the
    // second goes to a_first and adds 1. For "bump x y" the pattern of a_one would leave y over,
    // so b_two takes it and raises y, giving 0 * 10 + 1. The generated functions return 5 and 2 *
    // 7, hence 5014.
    const directive_test::Program programs[] = {
        {"one statement becomes three",
         Main(variables + u"  swap x, y\n  Return x * 10 + y\n", kPatternMode + swap), 21},
        {"with the mode flag a pattern takes a statement that would compile",
         Main(u"  Integer x\n  x := 5\n  Return x\n", kPatternMode + setter), 100},
        {"without the mode flag no pattern is tried", Main(u"  Integer x\n  x := 5\n  Return x\n", setter),
         5},
        {"the first matching macro in name order takes the statement",
         Main(u"  Integer x\n  bump x\n  Return x\n", kPatternMode + bumps), 1},
        {"a constant of 0 disables a pattern macro",
         Main(u"  Integer x\n@Let a_first := 0\n  bump x\n@Let a_first := -1\n  bump x\n  Return x\n",
              kPatternMode + bumps),
         101},
        {"a macro whose value is true lets the next one try",
         Main(u"  Integer x\n  bump x\n  Return x\n",
              kPatternMode + u"@Macro a_first \" bump (%t)\"\n  @<@arg[0]> += 1\n@ExitMacro -1\n@EndMacro\n"
                             u"@Macro b_second \" bump (%t)\"\n  @<@arg[0]> += 100\n@EndMacro\n"),
         101},
        {"a pattern must match the whole statement",
         Main(u"  Integer x\n  Integer y\n  bump x y\n  Return x * 10 + y\n",
              kPatternMode + u"@Macro a_one: bump (%t)\n  @<@arg[0]> += 1\n@EndMacro\n"
                             u"@Macro b_two: bump (%t) (%t)\n  @<@arg[1]> += 1\n@EndMacro\n"),
         1},
        {"escapes of a quoted pattern are decoded",
         Main(u"  Integer x\n  call ( x )\n  Return x\n",
              kPatternMode + u"@Macro c \" call \\\\( (%t) \\\\)\"\n  @<@arg[0]> := 9\n@EndMacro\n"),
         9},
        {"macros that expand to several functions",
         Main(u"  Return get_a() * 1000 + twice_b()\n",
              kPatternMode + u"@Macro define: define (%t) as (%t)\n"
                             u"Function @<\"get_\" + @arg[0]>()\n  Return @<@arg[1]>\nEndFunc\n"
                             u"Function @<\"twice_\" + @arg[0]>()\n  Return 2 * @<@arg[1]>\nEndFunc\n"
                             u"@EndMacro\n"
                             u"define a as 5\ndefine b as 7\n"),
         5014},
        {"a plain macro named @epilogue runs at the end",
         u"@Macro @epilogue\nFunction main(Array args)\n  Return 8\nEndFunc\n@EndMacro\n", 8},
    };
    directive_test::ExpectResults(programs);
}

// In the self-removal program the running body goes on to its @ExitMacro after the macro is gone,
// and the second definition at the end would be refused as a duplicate if the removal had not
// worked. In the last program the macro turns the first += 1 into += 2, and the second adds a
// plain 1.
TEST(DirectiveMacro, UndefMacroForgetsTheMacro) {
    const directive_test::Program programs[] = {
        {"after @UndefMacro the name can be defined again",
         Main(u"  Return f()\n",
              u"@Macro f()\n@ExitMacro 1\n@EndMacro\n@UndefMacro f\n@Macro f()\n@ExitMacro 2\n@EndMacro\n"),
         2},
        {"an unknown name is ignored", Main(u"  Return 3\n", u"@UndefMacro nothing_here\n"), 3},
        {"a macro may remove itself while it runs",
         Main(u"  Return once()\n", u"@Macro once()\n@UndefMacro once\n@ExitMacro 4\n@EndMacro\n") +
             u"@Macro once()\n@EndMacro\n",
         4},
        {"a removed pattern macro no longer rewrites",
         Main(u"  Integer x\n  x += 1\n@UndefMacro twice\n  x += 1\n  Return x\n",
              kPatternMode + u"@Macro twice: x += (%x)\n  x += @<@arg[0]> * 2\n@EndMacro\n"),
         3},
    };
    directive_test::ExpectResults(programs);
}

TEST(DirectiveMacro, APatternThatDoesNotCompileLeavesAMacroThatMatchesNothing) {
    VQSExecutionImage image;
    // The collecting compiler is needed because two errors are expected and main must still be
    // compiled after them.
    const std::vector<std::string> errors = directive_test::CompileCollecting(
        kPatternMode + u"@Macro bad: (a(b))\n@EndMacro\n@Macro bad\n" + Main(u"  Return 5\n"), &image);
    const std::vector<std::string> expected = {"3: マクロの書式構文が不正です。",
                                               "4: マクロ 'bad' はすでに定義されています。"};
    EXPECT_EQ(errors, expected);
    // An empty compiled pattern would take every statement; main must still be compiled.
    ASSERT_EQ(image.ResolveLinks(), nullptr);
    EXPECT_TRUE(script_harness::Run(&image).IsInteger(5));
}

TEST(DirectiveMacro, BrokenDefinitionsAreReportedAtTheirLines) {
    // All kinds of macros share one set of names, so a macro function cannot reuse the name of a
    // plain macro.
    const directive_test::Failure failures[] = {
        {"a second definition", u"@Macro m\n@EndMacro\n@Macro m(x)\n@EndMacro\n",
         "test.qs(3):\nマクロ 'm' はすでに定義されています。"},
        {"a name that is not a word", u"@Macro +\n", "test.qs(1):\nマクロ名が不正です。"},
        {"no name", u"@Macro\n", "test.qs(1):\nマクロ名が不正です。"},
        {"a parameter that is not a word", u"@Macro f(a, +)\n",
         "test.qs(1):\nマクロ関数の引数名が不正です。"},
        {"an unclosed parameter list", u"@Macro f(a, b\n",
         "test.qs(1):\nマクロ関数の引数が丸括弧で閉じられていません。"},
        {"parameters without a comma", u"@Macro f(a b)\n",
         "test.qs(1):\nマクロ関数の引数が丸括弧で閉じられていません。"},
        {"a plain macro with text after its name", u"@Macro m junk\n",
         "test.qs(1):\n@Macro 文の書式が不正です。"},
        {"text after a quoted pattern", u"@Macro m \"x\" y\n",
         "test.qs(1):\nステートメントの末尾に謎の構文 'y' を発見しました。"},
        {"@EndMacro without @Macro", u"\n@EndMacro\n",
         "test.qs(2):\n@EndMacro に対応する @Macro 文がありません。"},
        {"@EndMacro ends the recording after an @If in the body",
         u"@Macro m\n@If 1\n@EndMacro\n@EndIf\n@EndMacro\n",
         "test.qs(4):\n@EndIf に対応する @If がありません。"},
        {"@ExitMacro outside a macro", u"@If 1\n@ExitMacro\n@EndIf\n",
         "test.qs(2):\n@ExitMacro 文に対応するマクロブロックがありません。"},
        {"@ExitMacro without a value gives a macro function no result",
         Main(u"  Return f()\n", u"@Macro f()\n@ExitMacro\n@EndMacro\n"),
         "test.qs(5):\nマクロ関数に返り値がありません。"},
        {"a failing body line names the macro and the line",
         Main(u"  Return f()\n", u"@Macro f()\n@Local a\n@Local a\n@EndMacro\n"),
         "test.qs(6):\nf(2): マクロ変数 'a' はすでに定義されています。"},
        {"an @Macro without @EndMacro records the rest of the source",
         u"\n\n@Macro m\n" + Main(u"  Return 1\n"), "test.qs(3):\n@Macro ブロックが閉じられていません。"},
    };
    directive_test::ExpectErrors(failures);
}

}  // namespace
