/*
 * Pins the comparisons' results: the difference of the first unequal units, taken as unsigned,
 * with null read as empty text and case folded for ASCII letters alone.
 */
#include "foundation/core/text_compare.h"

#include <gtest/gtest.h>

TEST(CompareText, NullCountsAsEmpty) {
    EXPECT_EQ(CompareText(nullptr, ""), 0);
    EXPECT_GT(CompareText("a", nullptr), 0);
    EXPECT_LT(CompareText(nullptr, "a"), 0);
    EXPECT_EQ(CompareWideText(nullptr, u""), 0);
}

TEST(CompareText, BytesAreUnsignedAndTheDifferenceIsReturned) {
    EXPECT_EQ(CompareText("\x81", "A"), 0x81 - 'A');
    EXPECT_EQ(CompareText("abc", "abd"), -1);
    // The shorter text's terminator takes part: 0 - 99 = -99.
    EXPECT_EQ(CompareText("ab", "abc"), -'c');
    EXPECT_EQ(CompareWideText(u"\uFF01", u"a"), 0xFF01 - 'a');
}

TEST(CompareText, NoCaseFoldsAsciiOnly) {
    EXPECT_EQ(CompareTextNoCase("Script", "SCRIPT"), 0);
    EXPECT_NE(CompareTextNoCase("\xE0", "\xC0"), 0);
    EXPECT_EQ(CompareWideTextNoCase(u"abc", u"ABC"), 0);
    EXPECT_NE(CompareWideTextNoCase(u"\u00E4", u"\u00C4"), 0);
    // 65 - 91 = -26; unfolded, 97 - 91 would be positive.
    EXPECT_EQ(CompareTextNoCase("a", "["), 'A' - '[');  // folded before subtracting
}
