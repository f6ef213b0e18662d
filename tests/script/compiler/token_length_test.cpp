// Names of every length reach the code whole: words, member names, type names and statement words
// are read into a small room of their own when they fit and into a string of their own otherwise,
// and names on either side of that limit must compile and run alike.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/script_harness.h"

namespace {

TEST(TokenLength, NamesOfEveryLengthCompileAndRun) {
    for (const std::size_t length : {1u, 46u, 47u, 48u, 49u, 200u}) {
        // A local, a function and a global of the length; a structure type and its member too.
        const std::u16string name = u"n" + std::u16string(length - 1, u'x');
        const std::u16string source = u"Structure T" + name + u"\n  Integer m" + name + u"\nEndStruct\n" +
                                      u"Variable Integer g" + name + u" := 40\n" + u"Function f" + name +
                                      u"(Integer p" + name + u")\n  Return p" + name + u" + 1\nEndFunc\n" +
                                      u"Function main(Array args)\n  Integer " + name + u" := 1\n  T" + name +
                                      u" s\n  s.m" + name + u" := " + name + u"\n  Return GLOBAL.g" + name +
                                      u" + f" + name + u"(s.m" + name + u")\nEndFunc\n";
        const script_harness::RunResult run = script_harness::RunSource(source);
        EXPECT_TRUE(run.IsInteger(42)) << length << ": " << run.Describe() << " " << run.error;
    }
}

}  // namespace
