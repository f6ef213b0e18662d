// The constant evaluator: values built by the values' own operations, named compile-time values
// reached through references, "@compile" and "@isdefined", the predefined names, and String's
// Calculate, which evaluates outside text and must not reach any global function.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script/compiler/calculator.h"
#include "tests/support/script_harness.h"

namespace {

using script_harness::DescribeValue;
using script_harness::RunSource;

// Gives the tests short calls for evaluating an expression, compiling a single statement and
// reading a constant. State stays in the compiler between calls, so a constant declared by
// Statement can be used by a later Evaluate.
class EvaluatingCompiler : public script_harness::TestCompiler {
public:
    // The image member is already constructed when this body runs, so its address can be handed to
    // Initialize here.
    EvaluatingCompiler() { Initialize(&image_, "src.qs"); }

    // The value as DescribeValue gives it, or "error: " and the message.
    std::string Evaluate(const char16_t* text, bool dereference = true) {
        VQSSourceStream stream(text);
        VQSObject* value = nullptr;
        const TZKError error = EvaluateConstantExpression(&value, &stream, 0, nullptr, dereference);
        // The caller owns the result. Taking it over before the error is looked at also frees a
        // value that was left behind by a failed evaluation.
        const std::unique_ptr<VQSObject> owned(value);
        if (error != nullptr) return std::string("error: ") + GetErrorMessage(error);
        return DescribeValue(value);
    }

    // Answers the error's message, or an empty string on success. The line number matters to
    // "@linenum", which reports the line of the last statement compiled.
    std::string Statement(const char16_t* text, std::int32_t line = 1) {
        VQSSourceStream stream(text);
        const TZKError error = CompileStatement(&stream, line, "src.qs", true);
        return error != nullptr ? GetErrorMessage(error) : "";
    }

    // Reads the stored constant itself and not an evaluated copy, so a test can tell whether an
    // expression changed it. A missing name gives -999.
    std::int64_t ConstantValue(const char16_t* name) {
        const auto* value = static_cast<const VQSInteger*>(constants_.FindValue(name));
        return value != nullptr ? value->GetValue() : -999;
    }

private:
    VQSExecutionImage image_;
};

struct EvaluationCase {
    const char16_t* text;
    const char* result;
};

void ExpectEvaluations(const EvaluationCase* cases, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        // Each case gets a new compiler, so no constant or fault carries over from one expression
        // to the next.
        EvaluatingCompiler compiler;
        EXPECT_EQ(compiler.Evaluate(cases[i].text), cases[i].result) << script_harness::Narrow(cases[i].text);
    }
}

TEST(ConstantEvaluation, ValuesFollowTheirOwnOperations) {
    // Comparisons and logical operators give -1 for true and 0 for false. Integers wrap at 64
    // bits, so the largest one plus 1 becomes the smallest, and sixteen hexadecimal F digits read
    // as -1. An Integer stays an Integer in a division, but one Real operand makes the result
    // Real. Blank text inside "@" counts as 0.
    const EvaluationCase cases[] = {
        {u"1 + 2 * 3", "Integer 7"},
        {u"7 / 2", "Integer 3"},
        {u"7.0 / 2", "Real 3.500000"},
        {u"1 + 0.5", "Real 1.500000"},
        {u"'ab' + \"cd\"", "String \"abcd\""},
        {u"'ab' * 2", "String \"abab\""},
        {u"'ab' == 'ab'", "Integer -1"},
        {u"2 > 3 lor 1", "Integer -1"},
        {u"-(2 + 3)", "Integer -5"},
        {u"not 0", "Integer -1"},
        {u"!5", "Integer 0"},
        {u"9223372036854775807 + 1", "Integer -9223372036854775808"},
        {u"0FFFFFFFFFFFFFFFFH", "Integer -1"},
        {u"{1, {2, 3}}[1][1]", "Integer 3"},
        {u"{}", "Array"},
        {u"{1, 2}.GetLength()", "Integer 2"},
        {u"'abcdef'.Left(4).Right(2)", "String \"cd\""},
        {u"'abc'.GetLength() * 2", "Integer 6"},
        {u"Real(2)", "Real 2.000000"},
        {u"integer(7)", "Integer 7"},
        {u"@compile('1 + ' + '1')", "Integer 2"},
        {u"@('  ')", "Integer 0"},
        {u"@isdefined('Integer')", "Integer 3"},
        {u"@isdefined('@MacroMode')", "Integer 1"},
        {u"@isdefined('nothing')", "Integer 0"},
    };
    ExpectEvaluations(cases, std::size(cases));
}

TEST(ConstantEvaluation, FaultsAreReportedWithTheirMessages) {
    // A missing bracket has different messages for a group, a constructor, a member function and a
    // macro function. In the last case the inner "@compile" builds the text "(((1", and the
    // message from that innermost text comes out unchanged through both levels.
    const EvaluationCase cases[] = {
        {u"", "error: 定数式の解析中に行末に到達しました。"},
        {u"1 +", "error: 定数式の解析中に行末に到達しました。"},
        {u"1 2", "error: 演算子が指定されていません。"},
        {u"(1", "error: '(' に対応する ')' が見つかりません。"},
        {u"{1", "error: '{' に対応する '}' が見つかりません。"},
        {u"'x", "error: 文字列がクォーテーションで閉じられていません。"},
        {u"Integer(1", "error: '(' に対応する ')' が見つかりませんでした。"},
        {u"Hash", "error: 定数式で使用できない型のオブジェクトを構築しようとしています。"},
        {u"Reference(1)", "error: 定数式で使用できない型のオブジェクトを構築しようとしています。"},
        {u"something", "error: 定数式の中で使用できないシンボル 'something' があります。"},
        {u"{1}[1]", "error: 配列の指標が範囲を超えています。"},
        {u"'abc'.Left", "error: メンバ関数の引数が指定されていません。"},
        {u"'abc'.Left(1", "error: メンバ関数の引数が ')' で閉じられていません。"},
        {u"1 := 2", "error: 不正な演算子です。"},
        {u"1 ! 2", "error: 不正な演算子です。"},
        {u"@compile", "error: @compile マクロ関数に引数がありません。"},
        {u"@isdefined 'x'", "error: @compile マクロ関数に引数がありません。"},
        {u"@isdefined(1)", "error: @isdefined マクロ関数の引数が文字列型でありません。"},
        {u"@isdefined('a'", "error: @isdefined マクロ関数の引数が ')' 括弧で閉じられていません。"},
        {u"@('a'", "error: @ マクロ関数の引数が ')' 括弧で閉じられていません。"},
        {u"== 1", "error: '==' は単項演算子として使用できません。"},
        {u"99999999999999999999", "error: 整数の定数が 64 ビットで表せる範囲を超えています。"},
        {u"@compile('@compile(\"(((\" + \"1\")')", "error: '(' に対応する ')' が見つかりません。"},
    };
    ExpectEvaluations(cases, std::size(cases));

    // 5000 open brackets must end in the message about nesting. Without a limit on depth, the
    // evaluation would run on to the end of the text and report that instead, or exhaust the
    // stack.
    std::u16string deep;
    for (int i = 0; i < 5000; ++i) deep += u"(";
    EvaluatingCompiler compiler;
    EXPECT_EQ(compiler.Evaluate(deep.c_str()), "error: 式の入れ子が深すぎます。");
}

TEST(ConstantEvaluation, NamedValuesChangeOnlyThroughAssignment) {
    EvaluatingCompiler compiler;
    compiler.SetConstant(u"K", new VQSInteger(5));
    compiler.SetConstant(u"L", new VQSInteger(7));
    ASSERT_EQ(compiler.Statement(u"Constant A := {1, 2}"), "");

    // With dereferencing the result is a copy.
    VQSSourceStream stream(u"K");
    // Calls the evaluator directly, because Evaluate would delete the value before the test could
    // change it.
    VQSObject* value = nullptr;
    ASSERT_EQ(compiler.EvaluateConstantExpression(&value, &stream, 0, nullptr, true), nullptr);
    const std::unique_ptr<VQSObject> copy(value);
    static_cast<VQSInteger*>(copy.get())->SetValue(100);
    EXPECT_EQ(compiler.ConstantValue(u"K"), 5);

    // Negation must work on a copy. If it changed K in place, the sum would be -5 + -5 and not 0.
    EXPECT_EQ(compiler.Evaluate(u"-K + K"), "Integer 0");
    EXPECT_EQ(compiler.ConstantValue(u"K"), 5);
    // An assignment is refused while dereferencing is asked for. With false as the second argument
    // it is allowed, and the result stays a Reference to the named value.
    EXPECT_EQ(compiler.Evaluate(u"K := 9"), "error: 不正な演算子です。");
    EXPECT_EQ(compiler.Evaluate(u"K := 9", false), "Reference");
    EXPECT_EQ(compiler.ConstantValue(u"K"), 9);
    // The right side is worked out first: 0.5 + 0.5 is 1.0, and K goes from 9 to 10.
    EXPECT_EQ(compiler.Evaluate(u"K += 0.5 + 0.5", false), "Reference");
    EXPECT_EQ(compiler.ConstantValue(u"K"), 10);
    // A further assignment applies to the left value again: L is only read.
    EXPECT_EQ(compiler.Evaluate(u"K := L := 3", false), "Reference");
    // K first took 7 from L and then 3. Had the chain run from right to left, L would be 3 as
    // well.
    EXPECT_EQ(compiler.ConstantValue(u"K"), 3);
    EXPECT_EQ(compiler.ConstantValue(u"L"), 7);
    // Elements of a named Array stay assignable.
    EXPECT_EQ(compiler.Evaluate(u"A[1] := 20", false), "Reference");
    // The first element still holds its declared 1, and the second now holds 20.
    EXPECT_EQ(compiler.Evaluate(u"A[0] + A[1]"), "Integer 21");
    EXPECT_EQ(compiler.Evaluate(u"@isdefined('K')"), "Integer 2");
}

TEST(ConstantEvaluation, PredefinedNamesAndMacroVariables) {
    EvaluatingCompiler compiler;
    // No statement has been compiled yet, so this name comes from Initialize.
    EXPECT_EQ(compiler.Evaluate(u"@FileName"), "String \"src.qs\"");
    // The statement itself does not matter; it is compiled for its line number, 12, which the next
    // expression reads.
    ASSERT_EQ(compiler.Statement(u"1", 12), "");
    EXPECT_EQ(compiler.Evaluate(u"@linenum + 1"), "Integer 13");
    EXPECT_EQ(compiler.Evaluate(u"@MacroMode"), "Integer 0");
    // Predefined names are found whatever their case: the three spellings used here reach the same
    // variable.
    EXPECT_EQ(compiler.Evaluate(u"@macromode := 8", false), "Reference");
    EXPECT_EQ(compiler.Evaluate(u"@MACROMODE"), "Integer 8");
    // Put back to the 0 it started with, so that the statements below are compiled in the mode the
    // test began in.
    EXPECT_EQ(compiler.Evaluate(u"@macromode := 0", false), "Reference");

    // A macro variable of an inner block hides a constant of the same name while it lives.
    ASSERT_EQ(compiler.Statement(u"Constant V := 1"), "");
    ASSERT_EQ(compiler.Statement(u"@If 1"), "");
    ASSERT_EQ(compiler.Statement(u"@Local V := 2"), "");
    EXPECT_EQ(compiler.Evaluate(u"V"), "Integer 2");
    // The answer 1 stands for the macro variable; the constant underneath would give 2. The
    // "@EndIf" below ends the variable's life and uncovers the constant again.
    EXPECT_EQ(compiler.Evaluate(u"@isdefined('V')"), "Integer 1");
    ASSERT_EQ(compiler.Statement(u"@EndIf"), "");
    EXPECT_EQ(compiler.Evaluate(u"V"), "Integer 1");
}

TEST(ConstantEvaluation, IsDefinedTellsWhatANameIs) {
    // The answers are 3 for a type, 4 for a local, 5 for a global or external name, 6 for a data
    // object and 0 for an unknown name. "G" gives 0 although "g" exists, because declared names
    // are compared with their case.
    EvaluatingCompiler compiler;
    const char16_t* declarations[] = {u"DeclareType T", u"Integer g", u"Data d : Integer", u"ExternDef e"};
    for (const char16_t* line : declarations)
        ASSERT_EQ(compiler.Statement(line), "") << script_harness::Narrow(line);
    const EvaluationCase atTop[] = {
        {u"@isdefined('T')", "Integer 3"}, {u"@isdefined('g')", "Integer 5"},
        {u"@isdefined('d')", "Integer 6"}, {u"@isdefined('e')", "Integer 5"},
        {u"@isdefined('a')", "Integer 0"}, {u"@isdefined('G')", "Integer 0"},
    };
    for (const EvaluationCase& test : atTop) EXPECT_EQ(compiler.Evaluate(test.text), test.result);
    // The function is left open on purpose: its parameter "a", unknown a moment ago, now counts as
    // a local, and the global "g" can still be seen from inside.
    ASSERT_EQ(compiler.Statement(u"Function f(Integer a)"), "");
    EXPECT_EQ(compiler.Evaluate(u"@isdefined('a')"), "Integer 4");
    EXPECT_EQ(compiler.Evaluate(u"@isdefined('g')"), "Integer 5");
}

class Calculate : public testing::Test {
protected:
    // Runs once, ahead of the first test of this suite, because the scripts call Calculate while
    // they run and need the calculator in place by then.
    static void SetUpTestSuite() { InstallScriptCalculator(); }
};

TEST_F(Calculate, EvaluatesTheTextOfAString) {
    // The third case nests two evaluations: the inner one turns "2 * 3" into 6, and the outer one
    // adds 1. Text that cannot be evaluated gives no value, described as "none", and does not stop
    // the script.
    const struct {
        const char16_t* expression;
        const char* result;
    } cases[] = {
        {u"'1 + 2 * 3'.Calculate()", "Integer 7"},
        {u"\"'abcdef'.Left(3)\".Calculate()", "String \"abc\""},
        {u"\"\\\"2 * 3\\\".Calculate() + 1\".Calculate()", "Integer 7"},
        {u"'7.0 / 2'.Calculate()", "Real 3.500000"},
        {u"'{1, 2}'.Calculate().GetLength()", "Integer 2"},
        {u"'1 +'.Calculate()", "none"},
    };
    for (const auto& test : cases) {
        const std::u16string source =
            u"Function main()\n  Return " + std::u16string(test.expression) + u"\nEndFunc\n";
        EXPECT_EQ(RunSource(source).Describe(), test.result) << script_harness::Narrow(test.expression);
    }
}

TEST_F(Calculate, PutsTheMessageOfAFailureIntoItsArgument) {
    // The variable starts as "unchanged", so the last case shows that success also writes to the
    // argument and leaves it empty. The function name built from an Array element is refused as
    // well, so the refusal does not depend on how the name is written.
    const struct {
        const char16_t* text;
        const char* message;
    } cases[] = {
        {u"1 +", "定数式の解析中に行末に到達しました。"},
        {u"someName", "定数式の中で使用できないシンボル 'someName' があります。"},
        {u"'side'.Call()", "文字列の式の評価では大域関数を呼び出すことはできません。"},
        {u"'Sleep'.Call(1000000)", "文字列の式の評価では大域関数を呼び出すことはできません。"},
        {u"{'GetCurrentTime'}[0].Call()", "文字列の式の評価では大域関数を呼び出すことはできません。"},
        {u"1 + 1", ""},
    };
    for (const auto& test : cases) {
        // The text is placed between double quotes in the script, so a case may use only single
        // quotes.
        const std::u16string source =
            u"Integer touched\n"
            u"Function side()\n  touched := 1\n  Return 5\nEndFunc\n"
            u"Function main()\n  String m := 'unchanged'\n  \"" +
            std::u16string(test.text) + u"\".Calculate(m)\n  Return m\nEndFunc\n";
        EXPECT_EQ(RunSource(source).Describe(), "String \"" + std::string(test.message) + "\"")
            << script_harness::Narrow(test.text);
    }

    // The refused function was not run.
    const script_harness::RunResult run = RunSource(
        u"Integer touched\n"
        u"Function side()\n  touched := 1\n  Return 5\nEndFunc\n"
        u"Function main()\n  \"'side'.Call()\".Calculate()\n  Return touched\nEndFunc\n");
    // Had side() run, it would have set the global to 1.
    EXPECT_TRUE(run.IsInteger(0)) << run.Describe();
}

}  // namespace
