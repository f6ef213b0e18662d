// Blocks nested thousands deep compile and run: locals declared at many depths keep their places,
// and the blocks close in order.
#include <gtest/gtest.h>

#include <string>

#include "tests/script/compiler/directive_test_support.h"

namespace {

using directive_test::Main;

std::u16string Text(int n) {
    std::u16string text;
    for (char c : std::to_string(n)) text += static_cast<char16_t>(c);
    return text;
}

// Ifs nested `depth` deep; every `every`-th level declares a local holding its depth, and the
// innermost adds them all to t, which starts at 1.
std::u16string NestedIfs(int depth, int every) {
    std::u16string opening;
    std::u16string sum = u"  t := t";
    for (int level = 0; level < depth; ++level) {
        opening += u"  If t > 0\n";
        if (level % every == 0) {
            opening += u"  Integer v" + Text(level) + u" := " + Text(level) + u"\n";
            sum += u" + v" + Text(level);
        }
    }
    std::u16string closing;
    for (int level = 0; level < depth; ++level) closing += u"  EndIf\n";
    return Main(u"  Integer t := 1\n" + opening + sum + u"\n" + closing + u"  Return t\n");
}

// For, Begin and If blocks in turn, `depth` of each kind; every For runs once with its counter 1.
std::u16string NestedMix(int depth) {
    std::u16string opening;
    std::u16string sum = u"  t := t";
    std::u16string closing;
    for (int level = 0; level < depth; ++level) {
        const std::u16string counter = u"i" + Text(level);
        opening += u"  For " + counter + u" := 1 To 1\n  Begin\n  If " + counter + u" == 1\n";
        sum += u" + " + counter;
        closing = u"  EndIf\n  End\n  Next\n" + closing;
    }
    return Main(u"  Integer t := 0\n" + opening + sum + u"\n" + closing + u"  Return t\n");
}

TEST(DeepNesting, BlocksThousandsDeepCompileAndRun) {
    const directive_test::Program programs[] = {
        {"ten thousand Ifs with a local at every thousandth", NestedIfs(10000, 1000),
         1 + 1000 * (0 + 1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9)},
        {"locals at every level", NestedIfs(2000, 1), 1 + 1999 * 2000 / 2},
        {"loops, namespaces and branches in turn", NestedMix(1000), 1000},
    };
    directive_test::ExpectResults(programs);
}

}  // namespace
