// A command line given as one text, split into the arguments that main receives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dravel_app.h"
#include "script/runtime/values/qs_string.h"
#include "tests/app/app_test_support.h"

namespace {

// Runs the line through a new application and collects its arguments as UTF-8. An argument that is
// no String object gets a text of its own, so it fails the comparison.
std::vector<std::string> Split(const char* commandLine) {
    VDravelApp app;
    app.ParseCommandLine(commandLine);
    std::vector<std::string> words;
    for (std::int32_t i = 0; i < app.GetArguments().GetCount(); ++i) {
        const VQSString* word = VQSStringCast(app.GetArguments().GetAt(i));
        words.push_back(word != nullptr ? app_test::Utf8(word->GetText().GetText()) : "(not a String)");
    }
    return words;
}

TEST(CommandLine, QuotesGroupBlanksAndAQuoteInsideAWordIsKept) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"a \"b c\" d\"e", {"a", "b c", "d\"e"}},
        {"  \t one  two\t", {"one", "two"}},
        {"\"\" x", {"", "x"}},
        {"\"open to the end", {"open to the end"}},
        {"back\\slash \"no\\\"escape\"", {"back\\slash", "no\\", "escape\""}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Split(c.line), c.words) << c.line;
}

// The third kanji stands in quotes with a blank and an x, so conversion and grouping are tested
// together.
TEST(CommandLine, NarrowTextBecomesTheScriptsWideText) {
    // Shift-JIS bytes of two kanji.
    EXPECT_EQ(Split("\x93\xFA\x96\x7B \"\x8C\xEA x\""),
              (std::vector<std::string>{app_test::Utf8(u"\u65E5\u672C"), app_test::Utf8(u"\u8A9E x")}));
}

}  // namespace
