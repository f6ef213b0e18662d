// Broken block, loop, jump and exception statements: each source fails with its statement's own
// message at the line of the statement, as the program's compiler reports the first error.
#include <gtest/gtest.h>

#include "tests/script/compiler/directive_test_support.h"

namespace {

using directive_test::ExpectErrors;
using directive_test::Failure;
using directive_test::Main;

TEST(StatementErrors, BlocksThatDoNotMatch) {
    const Failure failures[] = {
        {"ElseIf after Else", Main(u"  If 1\n  Else\n  ElseIf 2\n  EndIf\n"),
         "test.qs(4):\nElseIf 文が If 文と対応していません。"},
        {"Else without If", Main(u"  Else\n"), "test.qs(2):\nElse 文が If 文と対応していません。"},
        {"a second Else", Main(u"  If 1\n  Else\n  Else\n  EndIf\n"),
         "test.qs(4):\nElse 文が If 文と対応していません。"},
        {"EndIf closing a While", Main(u"  While 1\n  EndIf\n"),
         "test.qs(3):\nEndIf 文が If 文と対応していません。"},
        {"End closing an If", Main(u"  If 1\n  End\n  EndIf\n"),
         "test.qs(3):\nEnd 文が Begin 文と対応していません。"},
        {"EndWhile closing a For", Main(u"  For i := 1 To 2\n  EndWhile\n"),
         "test.qs(3):\nEndWhile 文に対応する While 文がありません。"},
        {"Until closing a While", Main(u"  While 1\n  Until 1\n"),
         "test.qs(3):\nUntil 文に対応する Repeat 文がありません。"},
        {"Next closing a Repeat", Main(u"  Repeat\n  Next\n"),
         "test.qs(3):\nNext 文に対応する For 文がありません。"},
        {"EndTry without Catch", Main(u"  Try\n  EndTry\n"),
         "test.qs(3):\nEndTry 文に対応する Catch 文がありません。"},
        {"Catch without Try", Main(u"  Catch(Integer e)\n"),
         "test.qs(2):\nCatch 文に対応する Try 文がありません。"},
        {"Catch inside the protected block's If", Main(u"  Try\n  If 1\n  Catch(Integer e)\n"),
         "test.qs(4):\nCatch 文に対応する Try 文がありません。"},
    };
    ExpectErrors(failures);
}

TEST(StatementErrors, BlocksLeftOpenAtTheEnd) {
    // These sources stand outside any function, so the tested block is the one left open and the
    // error falls on the last line. After Else the block still reports as If, while Try and Catch
    // share one general message. A bare "For" is accepted as a loop without clauses; what fails is
    // its missing end.
    const Failure failures[] = {
        {"If", u"If 1\n", "test.qs(1):\nIf ブロックが閉じられていません。"},
        {"Else", u"If 1\nElse\n", "test.qs(2):\nIf ブロックが閉じられていません。"},
        {"Begin", u"Begin\n", "test.qs(1):\nBegin ブロックが閉じられていません。"},
        {"For", u"For\n", "test.qs(1):\nFor ブロックが閉じられていません。"},
        {"While", u"While 1\n", "test.qs(1):\nWhile ブロックが閉じられていません。"},
        {"Repeat", u"Repeat\n", "test.qs(1):\nRepeat ブロックが閉じられていません。"},
        {"Try", u"Try\n", "test.qs(1):\n制御ブロックが閉じられていません。"},
        {"Catch", u"Try\nCatch(Integer e)\n", "test.qs(2):\n制御ブロックが閉じられていません。"},
    };
    ExpectErrors(failures);
}

TEST(StatementErrors, StatementsRefusedInADataBlock) {
    const Failure failures[] = {
        {"If", u"Data table\nIf 1\n", "test.qs(2):\nData ブロックの中で If 文が記述されています。"},
        {"Begin", u"Data table\nBegin\n", "test.qs(2):\nData ブロックの中で Begin 文が記述されています。"},
        {"While", u"Data table\nWhile 1\n", "test.qs(2):\nWhile 文は Data ブロックの中では記述できません。"},
        {"Repeat", u"Data table\nRepeat\n", "test.qs(2):\nRepeat 文は Data ブロックの中では記述できません。"},
        {"For", u"Data table\nFor\n", "test.qs(2):\nFor 文は Data ブロックの中では記述できません。"},
        {"Try", u"Data table\nTry\n", "test.qs(2):\nTry 文は Data ブロックの中では記述できません。"},
    };
    ExpectErrors(failures);
}

TEST(StatementErrors, ForClauses) {
    const std::u16string before = u"Array list := {1}\n";
    // Clause words are found in any letter case, so "To 2 to 3" counts as To given twice. At most
    // one of To, Until and While may set the end, and at most one of Step and By the advance. From
    // belongs to the array form, where the name in brackets after the array is the index and has
    // to be a closed, proper word. The last case shows that an error inside a clause's own
    // expression comes through with its usual message.
    const Failure failures[] = {
        {"a counter that is no word (digits make words)", Main(u"  For \"i\" := 1 To 2\n"),
         "test.qs(2):\nFor 文の中で参照変数名に不正な文字が用いられています。"},
        {"no separator after the counter", Main(u"  For i 1 To 2\n"),
         "test.qs(2):\nFor 文の参照変数と配列は | 記号、初期値とは := で区切ってください。"},
        {"To twice, named as the clause", Main(u"  For i := 1 To 2 to 3\n"),
         "test.qs(2):\nTo キーワードが複数指定されています。"},
        {"a clause word inside brackets does not count", Main(u"  For i := 1 To (2) Step 1 step 2\n"),
         "test.qs(2):\nStep キーワードが複数指定されています。"},
        {"From without an array", Main(u"  For i := 1 From 0 To 2\n"),
         "test.qs(2):\n配列を参照しない For 文では From キーワードを指定することは出来ません。"},
        {"an array form without an index", Main(u"  For x | list\n", before),
         "test.qs(3):\nFor 文に配列の指標変数名が指定されていません。"},
        {"an index that is no word", Main(u"  For x | list[-k]\n", before),
         "test.qs(3):\nFor 文の中で指標変数名に不正な文字が用いられています。"},
        {"an index bracket left open", Main(u"  For x | list[i\n", before),
         "test.qs(3):\n指標が ']' 記号で閉じられていません。"},
        {"To with While", Main(u"  For i := 1 To 3 While i < 2\n"),
         "test.qs(2):\nTo, Unti, While 構文は同時に指定することは出来ません。"},
        {"Until with While", Main(u"  For i := 1 Until i While i\n"),
         "test.qs(2):\nTo, Unti, While 構文は同時に指定することは出来ません。"},
        {"Step with By", Main(u"  For i := 1 Step 1 By i += 1\n"),
         "test.qs(2):\nStep, By 構文は同時に指定することは出来ません。"},
        {"an error in the start value", Main(u"  For i := nothing To 3\n"),
         "test.qs(2):\n定義されていない変数名 'nothing' が指定されています。"},
    };
    ExpectErrors(failures);
}

TEST(StatementErrors, ForAcceptsAnEqualsSignWithAWarning) {
    // The loop includes its upper bound, so n becomes 1 + 2 + 3 + 4 = 10, starting from 0 without
    // an initial value.
    const script_harness::RunResult run = script_harness::RunSource(
        Main(u"  Integer n\n  For i = 1 To 4\n    n := n + i\n  Next\n  Return n\n"));
    EXPECT_TRUE(run.IsInteger(10)) << run.Describe();
    // One warning although the loop runs four times, since it arises in compiling. This has to be
    // an ASSERT because the next check reads the first element.
    ASSERT_EQ(run.warnings.size(), 1u);
    EXPECT_EQ(run.warnings[0],
              "test.qs(3):\n変数の初期値の指定に = が用いられています。:= を使ってください（推奨）。");
}

TEST(StatementErrors, BreakAndContinue) {
    // If and Begin are blocks but not loops, so a Break or Continue inside them finds nothing to
    // act on. Behind either statement a word must be If, and another word gets the statement's own
    // message. A symbol such as "(" is left for the general check of trailing text, and "Break If"
    // with nothing after it fails in the expression parser.
    const Failure failures[] = {
        {"Break outside a loop", Main(u"  If 1\n    Break\n  EndIf\n"),
         "test.qs(3):\nBreak 文に対応する反復文が見つかりません。"},
        {"Continue outside a loop", Main(u"  Begin\n    Continue\n  End\n"),
         "test.qs(3):\nContinue 文に対応する反復文が見つかりません。"},
        {"Break followed by a word other than If", Main(u"  While 1\n    Break When 1\n  EndWhile\n"),
         "test.qs(3):\nBreak 文に不正な構文が指定されています。"},
        {"Continue followed by a word other than If", Main(u"  Repeat\n    Continue unless 1\n  Until 1\n"),
         "test.qs(3):\nContinue 文に不正な構文が指定されています。"},
        {"Break followed by a symbol", Main(u"  While 1\n    Break (1)\n  EndWhile\n"),
         "test.qs(3):\nステートメントの末尾に謎の構文 '(' を発見しました。"},
        {"a conditional Break without its condition", Main(u"  While 1\n    Break If\n  EndWhile\n"),
         "test.qs(3):\n式の解析中に行末に到達しました。"},
    };
    ExpectErrors(failures);
}

TEST(StatementErrors, OtherBlockStatements) {
    // A Begin name has to be a constant and also a String. The number 5 passes the first test and
    // fails the second; args is a parameter, so it is refused as not constant before its type
    // matters.
    const Failure failures[] = {
        {"a Begin name that is no String", Main(u"  Begin 5\n  End\n"),
         "test.qs(2):\nBegin 名前空間名が文字列ではありません。"},
        {"a Begin name that is no constant", Main(u"  Begin args\n  End\n"),
         "test.qs(2):\n定数式の中で使用できないシンボル 'args' があります。"},
        {"an If without its condition", Main(u"  If\n  EndIf\n"),
         "test.qs(2):\n式の解析中に行末に到達しました。"},
    };
    ExpectErrors(failures);
}

TEST(StatementErrors, AOneLineIfClosesItsBlockEvenWhenAPartFails) {
    VQSExecutionImage image;
    const std::vector<std::string> errors = directive_test::CompileCollecting(
        Main(u"  If 1 Then missing := 1 Else 2\n  If 1 Then 1 Else missing\n  Return 0\n"), &image);
    const std::vector<std::string> expected = {
        "2: 定義されていない変数名 'missing' が指定されています。",
        "3: 定義されていない変数名 'missing' が指定されています。",
    };
    // The exact list is the real check: an If left open by a failed part would leave the
    // function's end unmatched and add a further error to these two.
    EXPECT_EQ(errors, expected);
}

TEST(StatementErrors, ReturnGotoAndLabels) {
    const Failure failures[] = {
        {"Return outside a function", u"Return 1\n",
         "test.qs(1):\nReturn 文に対応する Function 文が見つかりません。"},
        {"Return in a structure's body", u"Structure S\n  Return 1\nEndStruct\n",
         "test.qs(2):\nReturn 文に対応する Function 文が見つかりません。"},
        {"Goto outside a function", u"Goto somewhere\n",
         "test.qs(1):\nGoto 文は Function ブロック内でしか使用できません。"},
        {"Label outside a function", u"Label here\n",
         "test.qs(1):\nLabel 文は Function ブロック内でしか使用できません。"},
        {"Label inside an If", Main(u"  If 1\nLabel here\n  EndIf\n"),
         "test.qs(3):\nLabel 文が制御ブロックの中に記述されています。"},
        {"a label name that is no word", Main(u"Label (here)\n"),
         "test.qs(2):\nラベル名に不正な文字が使用されています。"},
        {"Public without a name", Main(u"Label Public\n"),
         "test.qs(2):\nラベル名に不正な文字が使用されています。"},
        {"a label defined twice", Main(u"Label here\nLabel there\nLabel here\n"),
         "test.qs(4):\nラベル 'here' は既に定義されています。"},
        {"a Goto to a label never defined", Main(u"  Goto nowhere\n"),
         "test.qs(3):\nラベル 'nowhere' は定義されていないラベルです。"},
        {"a local after a Goto at the same level", Main(u"  Goto done\n  Integer late\nLabel done\n"),
         "test.qs(3):\n局所名前空間の中で Goto 文の後に局所変数が定義されています。"},
        {"a local after a Goto in the label's block", Main(u"Label top\n  Goto top\n  Integer late\n"),
         "test.qs(4):\n局所名前空間の中で Goto 文の後に局所変数が定義されています。"},
    };
    ExpectErrors(failures);
}

TEST(StatementErrors, ALocalAfterAGotoIsAcceptedInANestedBlock) {
    // The local belongs to the If's own block, so it does not count as declared after the Goto at
    // the outer level. The jump passes the whole If and n stays 1; a result of 2 would mean that
    // the block had run.
    const script_harness::RunResult run = script_harness::RunSource(
        Main(u"  Integer n := 1\n  Goto done\n  If 1\n    Integer inner := 2\n    n := inner\n  EndIf\n"
             u"Label done\n  Return n\n"));
    EXPECT_TRUE(run.IsInteger(1)) << run.Describe();
}

TEST(StatementErrors, ExceptionStatements) {
    // Catch needs its parameter list even when nothing is to be read from it, and the type in it
    // must be a known one. "Throw(1" is reported through the argument list: after the 1 neither a
    // comma nor the closing bracket follows, so the message speaks of separators.
    const Failure failures[] = {
        {"Catch without its list", Main(u"  Try\n  Catch\n  EndTry\n"),
         "test.qs(3):\nCatch 文に引数リストが指定されていません。"},
        {"a Catch parameter of no type", Main(u"  Try\n  Catch(Number e)\n  EndTry\n"),
         "test.qs(3):\n'Number' は不正な型名です。"},
        {"Throw without parentheses", Main(u"  Throw 1\n"), "test.qs(2):\nThrow 文に引数が指定されています"},
        {"Throw with its list left open", Main(u"  Throw(1\n"),
         "test.qs(2):\n関数の引数が、, 記号で区切られていません。"},
    };
    ExpectErrors(failures);
}

}  // namespace
