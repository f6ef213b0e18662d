// Expressions compiled and run in the virtual machine: what the emitted code computes.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/script_harness.h"

namespace {

using script_harness::RunSource;

// Compiles and runs whole scripts and compares the value main returns, written as type and value,
// with an expected text. The table tests fill RunCase arrays and pass them to ExpectRuns, while
// the last test inspects the error and warnings of a run directly. Operands are mostly chosen so
// that a wrong grouping, a lost store or a wrong binding changes the result.
struct RunCase {
    const char* what;
    const char16_t* source;
    const char* result;  // as RunResult::Describe gives it
};

// The count is passed separately because the array decays to a pointer. A mismatch does not stop
// the loop, so the remaining cases still run, and the label tells which one failed.
void ExpectRuns(const RunCase* cases, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(RunSource(cases[i].source).Describe(), cases[i].result) << cases[i].what;
    }
}

TEST(ExpressionRun, ArithmeticFollowsPrecedence) {
    const RunCase cases[] = {
        {"products first", u"Function main()\n  Return 1 + 2 * 3\nEndFunc\n", "Integer 7"},
        {"left association", u"Function main()\n  Return 10 - 4 - 3\nEndFunc\n", "Integer 3"},
        {"bitwise order", u"Function main()\n  Return 3 ^ 1 | 1\nEndFunc\n", "Integer 2"},
        {"not of a sum", u"Function main()\n  Return not 1 + 1\nEndFunc\n", "Integer -3"},
        {"negation of the primary only", u"Function main()\n  Return -2 * 3 + 1\nEndFunc\n", "Integer -5"},
        {"comparison and logic", u"Function main()\n  Return 1 < 2 && 3 >= 3\nEndFunc\n", "Integer -1"},
        {"the widest literals", u"Function main()\n  Return 2147483648 + -2147483648\nEndFunc\n",
         "Integer 0"},
        {"a 64-bit literal keeps its value",
         u"Function main()\n  Return -9223372036854775808 == 0 - 9223372036854775807 - 1\nEndFunc\n",
         "Integer -1"},
        {"radix suffixes", u"Function main()\n  Return 10H + 10O + 10B + 10T\nEndFunc\n", "Integer 36"},
        {"a Real", u"Function main()\n  Return 1.5 * 2\nEndFunc\n", "Real 3.000000"},
        {"text", u"Function main()\n  Return 'ab' + \"cd\"\nEndFunc\n", "String \"abcd\""},
    };
    // Several results rule out another grouping: 3 ^ 1 | 1 is 3 ^ (1 | 1) = 2, where the other
    // order gives 3, and not 1 + 1 is not 2 = -3, where negating first gives -1. A true comparison
    // yields -1, not 1. The suffixed literals add up as 16 + 8 + 2 + 10 = 36.
    ExpectRuns(cases, std::size(cases));
}

TEST(ExpressionRun, AssignmentsStoreAndYieldTheirValue) {
    const RunCase cases[] = {
        {"a chain stores into both",
         u"Function main()\n  Integer a, b\n  a := b := 3\n  Return a * 10 + b\nEndFunc\n", "Integer 33"},
        {"compound assignment", u"Function main()\n  Integer a := 5\n  a *= 2 + 1\n  Return a\nEndFunc\n",
         "Integer 15"},
        {"an equals sign assigns too", u"Function main()\n  Integer a\n  a = 4\n  Return a\nEndFunc\n",
         "Integer 4"},
        {"a global from a function",
         u"Integer g := 1\nFunction main()\n  g += 41\n  Return GLOBAL.g\nEndFunc\n", "Integer 42"},
        {"a global from initialiser code", u"Integer g\nFunction main()\n  Return g\nEndFunc\ng := 9\n",
         "Integer 9"},
        {"a data object", u"Data d : Integer\nFunction main()\n  d := 6\n  Return STATIC.d\nEndFunc\n",
         "Integer 6"},
        {"a new value of a type",
         u"Function main()\n  Return Integer(7) + String('ab').GetLength()\nEndFunc\n", "Integer 9"},
    };
    // a *= 2 + 1 evaluates the whole right side first, so 5 becomes 15 and not 11. In the
    // initialiser case the assignment stands below main, yet main returns 9, so top-level code has
    // to run before main is called.
    ExpectRuns(cases, std::size(cases));
}

TEST(ExpressionRun, CallsArraysAndMembers) {
    const RunCase cases[] = {
        {"an omitted argument keeps the default",
         u"Function g(Reference x, Integer y)\n  Return y\nEndFunc\n"
         u"Function h(Integer x, Integer y)\n  Return x * 10 + y\nEndFunc\n"
         u"Function main()\n  Return g(, 5) + h(7,)\nEndFunc\n",
         "Integer 75"},
        {"arrays and indexes",
         u"Function main()\n  Array a := {1, {2, 3}}\n  Return a[1][0] + a.GetLength()\nEndFunc\n",
         "Integer 4"},
        {"an empty array", u"Function main()\n  Return {}.GetLength()\nEndFunc\n", "Integer 0"},
        {"member calls chain", u"Function main()\n  Return 'abcdef'.Left(4).Right(2)\nEndFunc\n",
         "String \"cd\""},
        {"a structure's members through THIS and by plain name",
         u"Structure Pair\n  Integer x := 2\n  Integer y := 5\nEndStruct\n"
         u"Function Pair::Sum()\n  Return THIS.x * 10 + y\nEndFunc\n"
         u"Function main()\n  Pair p\n  Return p.Sum()\nEndFunc\n",
         "Integer 25"},
        {"a handler's values by name",
         u"Function main()\n  Integer a\n  Try\n    a := 1 / a\n  Catch(Integer e, String m)\n"
         u"    Return e - 2147483647 + a\n  EndTry\nEndFunc\n",
         "Integer 1"},
        {"compile-time values",
         u"Constant K := {3, 4}\nFunction main()\n  Return K[1] + @compile('K[0]')\nEndFunc\n", "Integer 7"},
    };
    // g(, 5) gives 5 and h(7,) gives 7 * 10 + 0, since the omitted Integer is 0; together 75. In
    // the handler case the division by zero fails before the store, so a is still 0 when the
    // handler adds it. The compile-time case adds K[1] = 4 and K[0] = 3.
    ExpectRuns(cases, std::size(cases));
}

TEST(ExpressionRun, AnUndefinedNameIsReportedAtItsLine) {
    const script_harness::RunResult run =
        RunSource(u"Function main()\n  Integer a\n  Return a + missing\nEndFunc\n");
    EXPECT_EQ(run.error, "test.qs(3):\n定義されていない変数名 'missing' が指定されています。");

    // Inside a method an unknown plain name is no error: it compiles with a warning and is looked
    // up at run time, where it finds the member's 8. In the plain function above the same
    // situation stops compilation.
    const script_harness::RunResult member = RunSource(
        u"Structure S\n  Integer n := 8\nEndStruct\n"
        u"Function S::Get()\n  Return n + 0\nEndFunc\n"
        u"Function main()\n  S s\n  Return s.Get()\nEndFunc\n");
    EXPECT_TRUE(member.IsInteger(8)) << member.Describe();
    // Stops the test here if the count is wrong, because the next check indexes the first warning.
    ASSERT_EQ(member.warnings.size(), 1u);
    EXPECT_EQ(member.warnings[0],
              "test.qs(5):\n定義されていない変数名 'n' が指定されていますが、動的に名前を解決します。"
              "this オブジェクトのメンバであれば明示してください。");
}

}  // namespace
