// String.Separate without a separator, run through the harness as the program runs it: the text
// is cut into the tokens of the script's own source stream.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/script_harness.h"

namespace {

// main separates its first argument (the text comes in unchanged, quotes and all) and returns the
// tokens joined by "|"; with a second argument, that is the separator.
constexpr char16_t kSeparating[] =
    u"Function main(Array args)\n"
    u"  Array pieces\n"
    u"  If args.GetLength() > 1\n"
    u"    args[0].Separate(pieces, args[1])\n"
    u"  Else\n"
    u"    args[0].Separate(pieces)\n"
    u"  EndIf\n"
    u"  String joined\n"
    u"  For piece | pieces[i]\n"
    u"    If i > 0\n"
    u"      joined := joined + \"|\"\n"
    u"    EndIf\n"
    u"    joined := joined + piece\n"
    u"  Next\n"
    u"  Return joined\n"
    u"EndFunc\n";

TEST(StringTokens, SeparateCutsTheTokensOfTheScriptSyntax) {
    struct Case {
        const char16_t* text;
        const char* tokens;
    };
    const Case cases[] = {
        {u"a<=b", "a|<=|b"},
        {u"x >= 10", "x|>=|10"},
        {u"a<-1", "a|<|-|1"},
        {u"a<>b", "a|<|>|b"},
        {u"a <= = b", "a|<=|=|b"},
        {u"if a<b then c>d", "if|a|<|b|then|c|>|d"},
        {u"x+=2", "x|+=|2"},
        {u"f(x, \"q r\")", "f|(|x|,|\"|q|r|\"|)"},
        {u"list[i] := {1, 2}", "list|[|i|]|:=|{|1|,|2|}"},
        {u"  \t ", ""},
        {u"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tokens);
        for (const char16_t* separator : {static_cast<const char16_t*>(nullptr), u""}) {
            const script_harness::RunResult run =
                separator != nullptr ? script_harness::RunSource(kSeparating, {c.text, separator})
                                     : script_harness::RunSource(kSeparating, {c.text});
            EXPECT_EQ(run.Describe(), std::string("String \"") + c.tokens + "\"");
        }
    }
}

TEST(StringTokens, ASeparatorCutsAtItsOccurrences) {
    const script_harness::RunResult run = script_harness::RunSource(kSeparating, {u"a<=b,,c", u","});
    EXPECT_EQ(run.Describe(), "String \"a<=b||c\"");
}

}  // namespace
