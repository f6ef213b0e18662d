// Compile-time loops: "@For" with its counter, limit, condition, step and update clauses and its
// array form, "@Next" replaying the recorded body once per pass, nesting, "@ExitMacro" in a body,
// the messages of broken loops, the end at or beyond the limit, and the one bound on passes that
// stops loops that never end.
#include "tests/script/compiler/directive_test_support.h"

namespace {

using directive_test::Main;

// main returns t after the loop lines ran with t an Integer starting at 0.
std::u16string Total(const std::u16string& loop, const std::u16string& before = u"") {
    return Main(u"  Integer t := 0\n" + loop + u"  Return t\n", before);
}

// A body of the form t := t * 10 + i writes the passes as decimal digits, so one number checks
// both how many ran and in which order: 1 to 3 gives 1, then 12, then 123. Bodies that assign 99
// must not run at all and leave t at 0.
TEST(DirectiveLoop, TheBodyIsCompiledOncePerPassInOrder) {
    const directive_test::Program programs[] = {
        {"a limit is inclusive", Total(u"@For as i := 1 to 3\n  t := t * 10 + i\n@Next\n"), 123},
        {"the body runs once when the counter starts at the limit",
         Total(u"@For as i := 5 to 5\n  t := t * 10 + i\n@Next\n"), 5},
        {"a step amount", Total(u"@For as i := 1 to 7 step 2\n  t := t * 10 + i\n@Next\n"), 1357},
        {"a negative step", Total(u"@For as i := 3 to 1 step -1\n  t := t * 10 + i\n@Next\n"), 321},
        {"an update expression", Total(u"@For as i := 1 to 16 by i := i * 2\n  t := t + i\n@Next\n"), 31},
        {"a condition is tested before each pass",
         Total(u"@For as i := 3 while i > 0 step -1\n  t := t * 10 + i\n@Next\n"), 321},
        {"a condition that fails at once runs nothing",
         Total(u"@For as i := 3 while i > 5\n  t := 99\n@Next\n"), 0},
        {"a condition without truth ends the loop without error",
         Total(u"@For as i := 0 while {i}\n  t := 99\n@Next\n"), 0},
        {"the counter starts at 0 without an initial value",
         Total(u"@For as i to 2\n  t := t * 10 + i + 1\n@Next\n"), 123},
        {"clauses in any case", Total(u"@FOR AS i := 1 TO 4 STEP 3\n  t := t * 10 + i\n@NEXT\n"), 14},
        {"without a counter the clauses use @I", Total(u"@For while @I < 3\n  t := t * 10 + @I\n@Next\n"),
         12},
        {"a condition over a constant and an update without counter",
         Total(u"@For while K < 3 by K := K + 1\n  t := t * 10 + K\n@Next\n", u"Constant K := 0\n"), 12},
        {"a reference walks an array", Total(u"@For x | {5, 6, 7}\n  t := t * 10 + x\n@Next\n"), 567},
        {"the array form counts with @I from 0",
         Total(u"@For x | {5, 6, 7}\n  t := t * 10 + @I + 1\n@Next\n"), 123},
        {"an array form with its own counter and step",
         Total(u"@For x | {1, 2, 3, 4, 5} as k step 2\n  t := t * 10 + x\n@Next\n"), 135},
        {"an empty array runs nothing", Total(u"@For x | {}\n  t := 99\n@Next\n"), 0},
        {"nested loops see the outer counter",
         Total(u"@For as i := 1 to 3\n@For as j := 1 to i\n  t := t * 10 + j\n@Next\n@Next\n"), 112123},
        {"the counter hides a constant and vanishes after @Next",
         Total(u"@For as i := 1 to 2\n  t := t + i\n@Next\n  t := t + i\n", u"Constant i := 100\n"), 103},
        {"an @For inside a skipped branch records nothing and runs nothing",
         Total(u"@If 0\n@For as i := 1 to 3\n  t := 99\n@Next\n@EndIf\n"), 0},
        {"an @If in the body selects lines per pass",
         Total(u"@For as i := 1 to 4\n@If i mod 2 == 0\n  t := t * 10 + i\n@EndIf\n@Next\n"), 24},
    };
    directive_test::ExpectResults(programs);
}

// The variables become 10, 20 and 30, so the sum is 10 + 2000 + 300000. Both programs need the
// text macros evaluated anew in each pass; a name fixed on the first pass would be declared again
// by the second.
TEST(DirectiveLoop, TheBodyGeneratesDistinctCode) {
    // Each pass declares its own variable and function through text macros.
    const directive_test::Program programs[] = {
        {"variables named by the counter",
         Main(u"@For as i := 1 to 3\n  Integer @<\"v\" + String(i)> := @<String(i)> * 10\n@Next\n"
              u"  Return v1 + v2 * 100 + v3 * 10000\n"),
         302010},
        {"functions named by the array's elements",
         Main(u"  Return one() * 10 + two()\n",
              u"@For name | {\"one\", \"two\"}\n"
              u"Function @<name>()\n  Return @<String(@I + 1)>\nEndFunc\n@Next\n"),
         12},
    };
    directive_test::ExpectResults(programs);
}

// The @ExitMacro stands inside an @If and still ends the loop around it. Passes 1 and 2 add the
// counter and 100, pass 3 adds only 3, which makes 206. In the nested program both outer passes
// append 12; if the outer loop ended too, the result would be 12.
TEST(DirectiveLoop, ExitMacroEndsTheLoopAfterTheCurrentLine) {
    const directive_test::Program programs[] = {
        {"the rest of the pass and the later passes are not compiled",
         Total(
             u"@For as i := 1 to 10\n  t := t + i\n@If i == 3\n@ExitMacro\n@EndIf\n  t := t + 100\n@Next\n"),
         1 + 100 + 2 + 100 + 3},
        {"only the inner loop ends",
         Total(
             u"@For as i := 1 to 2\n@For as j := 1 to 5\n  t := t * 10 + j\n@If j == 2\n@ExitMacro\n@EndIf\n"
             u"@Next\n@Next\n"),
         1212},
    };
    directive_test::ExpectResults(programs);
}

TEST(DirectiveLoop, BrokenLoopsAreReportedAtTheirLines) {
    const directive_test::Failure failures[] = {
        {"@Next without @For", u"@Next\n", "test.qs(1):\n@Next に対応する @For 文がありません。"},
        {"a counter without as", u"\n@For i := 1 to 3\n", "test.qs(2):\n@For 構文が不正です。"},
        {"a reference without an array", u"@For x |\n", "test.qs(1):\n配列式が指定されていません。"},
        {"the second body line fails",
         Main(u"@For as i := 1 to 2\n  Integer a\n  Return no_such_variable\n@Next\n"),
         "test.qs(5):\n@For(2): 定義されていない変数名 'no_such_variable' が指定されています。"},
        {"a failure in a nested loop carries both prefixes",
         u"@For as i := 1 to 2\n@Let 1\n@For as j := 1 to 2\n@If j == 2\n@Error\n@EndIf\n@Next\n@Next\n",
         "test.qs(8):\n@For(6): @For(2): 定数式の解析中に行末に到達しました。"},
        // The loop's own clauses fail at the "@For" line, its body lines at the "@Next".
        {"a bad initial value", u"@For as i := nothing to 3\n@Next\n",
         "test.qs(1):\n定数式の中で使用できないシンボル 'nothing' があります。"},
        {"a bad limit fails after the first pass", u"\n@For as i := 1 to nothing\n@Let 1\n@Next\n",
         "test.qs(2):\n定数式の中で使用できないシンボル 'nothing' があります。"},
        {"a limit that is a String", u"@For as i := 1 to \"3\"\n@Let 1\n@Next\n",
         "test.qs(1):\n@For 文の to に数値が指定されていません。"},
        {"a limit that is an Array", u"@For as i := 1 to {3}\n@Next\n",
         "test.qs(1):\n@For 文の to に数値が指定されていません。"},
        {"an element past the array's end", u"@For x | {1} as k to 1\n@Let 1\n@Next\n",
         "test.qs(1):\n配列の指標が範囲を超えています。"},
        {"an update that cannot assign", u"@For as i := 1 to 3 by j := 1\n@Next\n",
         "test.qs(1):\n定数式の中で使用できないシンボル 'j' があります。"},
        {"a bad condition", u"\n\n@For while nothing\n@Next\n",
         "test.qs(3):\n定数式の中で使用できないシンボル 'nothing' があります。"},
        {"a nested loop's bad limit belongs to the outer @For",
         u"@Let 1\n@For as i := 1 to 2\n@For as j := 1 to \"x\"\n@Next\n@Next\n",
         "test.qs(2):\n@For(2): @For 文の to に数値が指定されていません。"},
        {"text after @Next is refused once the loop has run", u"@For as i := 1 to 2\n@Let 1\n@Next junk\n",
         "test.qs(3):\nステートメントの末尾に謎の構文 'junk' を発見しました。"},
        {"an @For without @Next records the rest of the source",
         u"\n@For as i := 1 to 2\n" + Main(u"  Return 1\n"),
         "test.qs(2):\n@For ブロックが閉じられていません。"},
        {"an inner @For without @Next", u"@For as i := 1 to 2\n@For as j := 1 to 2\n@Next\n",
         "test.qs(1):\n@For ブロックが閉じられていません。"},
    };
    directive_test::ExpectErrors(failures);
}

// The loops run before main, which returns the number of passes they made.
std::u16string Passes(const std::u16string& loops) {
    return u"Constant n := 0\n" + loops + Main(u"  Return n\n");
}

// A loop of the counter from the start to the limit that counts its passes.
std::u16string Counting(const std::u16string& counter, const std::u16string& start,
                        const std::u16string& limit, const std::u16string& body = u"@Let n := n + 1\n") {
    // The limit goes into the line verbatim, so callers append further clauses to it, as in "3
    // step -1". An empty body leaves a loop of two source lines, which matters for the expected
    // line numbers.
    return u"@For as " + counter + u" := " + start + u" to " + limit + u"\n" + body + u"@Next\n";
}

// The limit is tested after a pass, so a start already past it still gives one pass. Otherwise 0
// to 5 step 2 visits 0, 2, 4; 10 to 1 step -4 visits 10, 6, 2; and 0.5 to 2 visits 0.5 and 1.5.
TEST(DirectiveLoop, ALoopEndsAtItsLimitOrOnceItsCounterStepsBeyondIt) {
    struct Loop {
        const char* what;
        std::u16string loops;
        std::int64_t passes;  // -1: the loops fail with the error
        const char* error;
    };
    const Loop loops[] = {
        {"the first pass runs with a start past the limit", Counting(u"i", u"5", u"3"), 1, nullptr},
        {"a negative step with a start below the limit", Counting(u"i", u"1", u"3 step -1"), 1, nullptr},
        {"a step over the limit ends before the pass beyond it", Counting(u"i", u"0", u"5 step 2"), 3,
         nullptr},
        {"a negative step over the limit", Counting(u"i", u"10", u"1 step -4"), 3, nullptr},
        {"a step that reaches the limit", Counting(u"i", u"0", u"4 step 2"), 3, nullptr},
        {"a Real limit", Counting(u"i", u"0", u"2.5"), 3, nullptr},
        {"a Real counter", Counting(u"x", u"0.5", u"2"), 2, nullptr},
        {"a by update that reaches the limit", Counting(u"i", u"1", u"16 by i := i * 2"), 5, nullptr},
        {"a limit that is not a number", Counting(u"i", u"0", u"\"9\""), -1,
         "test.qs(2):\n@For 文の to に数値が指定されていません。"},
        // Loops that reach the budget of passes: their bodies are empty to keep them quick.
        {"a by update is tested for the limit only", u"\n" + Counting(u"i", u"1", u"10 by i := i * 2", u""),
         -1, "test.qs(3):\n@For 文の繰り返し回数が上限を超えました。"},
        {"three nested loops share the budget",
         u"\n\n" +
             Counting(u"i", u"0", u"999", Counting(u"j", u"0", u"999", Counting(u"k", u"0", u"999", u""))),
         -1, "test.qs(4):\n@For(4): @For 文の繰り返し回数が上限を超えました。"},
        {"the loops of one compilation may make the budget's passes",
         Counting(u"i", u"1", u"999999", u"") + Counting(u"i", u"1", u"1"), 1, nullptr},
        {"but not one more", Counting(u"i", u"1", u"999999", u"") + Counting(u"i", u"1", u"2"), -1,
         "test.qs(4):\n@For 文の繰り返し回数が上限を超えました。"},
    };
    for (const Loop& loop : loops) {
        const script_harness::RunResult run = script_harness::RunSource(Passes(loop.loops));
        // A null error marks a row that must succeed; rows with an error leave passes unread.
        if (loop.error != nullptr) {
            EXPECT_EQ(run.error, loop.error) << loop.what;
        } else {
            EXPECT_TRUE(run.IsInteger(loop.passes)) << loop.what << ": " << run.Describe();
        }
    }
}

// A condition that stays true gives the loop no limit to reach, so only the budget of passes can
// end it.
TEST(DirectiveLoop, ALoopThatNeverEndsIsStoppedWithAnError) {
    EXPECT_EQ(script_harness::RunSource(Total(u"@For while 1\n@Next\n")).error,
              "test.qs(3):\n@For 文の繰り返し回数が上限を超えました。");
}

}  // namespace
