// An If whose line holds no Then or Else compiles its condition where it stands; one that holds
// those letters anywhere (a name, a text) goes through the If pattern. Both kinds must branch alike.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/script_harness.h"

namespace {

TEST(IfCondition, PlainAndPatternConditionsBranchAlike) {
    struct Case {
        const char16_t* condition;
        std::int64_t expected;
    };
    const Case cases[] = {
        {u"value == 1", 5},
        {u"value == 2", 1},
        {u"(value + 1) * 2 == 4", 5},
        {u"elsewhere == 7", 5},
        {u"elsewhere != 7", 1},
        {u"thence + value == 4", 5},
        {u"title == \"x\"", 5},
        {u"title != \"x\"", 1},
        {u"value == 1 Then value := 9", 9},
        {u"value == 2 Then value := 9 Else value := 8", 8},
    };
    for (const Case& c : cases) {
        // A one-line If has its branches on its own line and no EndIf.
        const bool oneLine = std::u16string(c.condition).find(u"Then") != std::u16string::npos;
        const std::u16string source =
            std::u16string(
                u"Function main(Array args)\n  Integer value := 1\n  Integer elsewhere := 7\n"
                u"  Integer thence := 3\n  String title := \"x\"\n  If ") +
            c.condition + (oneLine ? u"" : u"\n    value := 5\n  EndIf") + u"\n  Return value\nEndFunc\n";
        const script_harness::RunResult run = script_harness::RunSource(source);
        EXPECT_TRUE(run.IsInteger(c.expected))
            << script_harness::Narrow(c.condition) << ": " << run.Describe() << " " << run.error;
    }
}

}  // namespace
