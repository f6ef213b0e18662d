// Statement words and directives are found in any letter case, and only whole: a name that merely
// begins like a keyword, or is one letter longer or shorter, is an ordinary name.
#include <gtest/gtest.h>

#include "tests/support/script_harness.h"

namespace {

TEST(KeywordCase, AnyCaseWholeWordsOnly) {
    const char16_t* source =
        u"@if 2 == 2\n"
        u"FUNCTION main(Array args)\n"
        u"  integer Ends := 1\n"
        u"  Integer Iff := 2\n"
        u"  Integer Fo := 3\n"
        u"  Integer Functions := 4\n"
        u"  iF Ends == 1\n"
        u"    Ends := Ends + Iff + Fo + Functions\n"
        u"  eLSEiF Ends == 2\n"
        u"    Ends := 0\n"
        u"  ENDIF\n"
        u"  fOR i := 1 tO 2\n"
        u"    Ends := Ends + i\n"
        u"  NEXT\n"
        u"  return Ends\n"
        u"endfunc\n"
        u"@ENDIF\n";
    const script_harness::RunResult run = script_harness::RunSource(source);
    EXPECT_TRUE(run.IsInteger(13)) << run.Describe() << " " << run.error;
}

}  // namespace
