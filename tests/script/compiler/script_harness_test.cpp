// The harness as the program's compiler and runner: the first error stops with its composed text,
// names that stay unresolved are refused, and main gets its arguments as one Array of Strings.
#include <gtest/gtest.h>

#include "tests/support/script_harness.h"

namespace {

using script_harness::RunSource;

TEST(ScriptHarness, MainGetsItsArgumentsAsAnArrayOfStrings) {
    const char16_t* source = u"Function main(Array args)\n  Return args[1] + args[0]\nEndFunc\n";
    EXPECT_EQ(RunSource(source, {u"first", u"second"}).Describe(), "String \"secondfirst\"");
    EXPECT_EQ(RunSource(u"Function main(Array args)\n  Return args.GetLength()\nEndFunc\n").Describe(),
              "Integer 0");
}

TEST(ScriptHarness, TheFirstErrorEndsTheCompilationWithItsLine) {
    EXPECT_EQ(RunSource(u"Function main(Array args)\n  Return (1\n  Return (2\nEndFunc\n").error,
              "test.qs(2):\n'(' に対応する ')' が見つかりません。");
}

TEST(ScriptHarness, WarningsAreKeptAndCompilingGoesOn) {
    const script_harness::RunResult run =
        RunSource(u"@Warning \"careful\"\nFunction main(Array args)\n  Return 3\nEndFunc\n");
    EXPECT_TRUE(run.IsInteger(3)) << run.Describe();
    EXPECT_EQ(run.warnings, std::vector<std::string>{"test.qs(1):\ncareful"});
}

TEST(ScriptHarness, ANameThatStaysUnresolvedIsRefused) {
    const script_harness::RunResult run =
        RunSource(u"DeclareDef elsewhere\nFunction main(Array args)\n  Return elsewhere\nEndFunc\n");
    EXPECT_EQ(run.error, "elsewhere は未解決です。");
}

TEST(ScriptHarness, AProgramWithoutMainRunsItsInitializersOnly) {
    const script_harness::RunResult run = RunSource(u"Variable Integer g := 1\ng := 2\n");
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.value, nullptr);
}

}  // namespace
