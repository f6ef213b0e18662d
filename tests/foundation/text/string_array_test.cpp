/*
 * Checks that the array keeps a copy of an added text, returns its index, and moves later lines
 * down after a deletion.
 */
#include "foundation/text/string_array.h"

#include <string>

#include <gtest/gtest.h>

TEST(VStringArray, HoldsCopiesAndDeletesThem) {
    VStringArray lines;
    char text[] = "Accept: */*";
    ASSERT_EQ(lines.AddText(text), 0);
    ASSERT_EQ(lines.AddText("Host: localhost"), 1);
    ASSERT_EQ(lines.AddText(nullptr), 2);  // an empty line
    text[0] = 'X';
    EXPECT_STREQ(lines.GetAt(0)->GetText(), "Accept: */*");
    EXPECT_STREQ(lines.GetAt(1)->GetText(), "Host: localhost");
    EXPECT_EQ(lines.GetAt(2)->GetLength(), 0);
    EXPECT_STREQ(lines.GetClassName(), "VPtrArray");
    lines.DeleteRange(0, 1);
    EXPECT_STREQ(lines.GetAt(0)->GetText(), "Host: localhost");
    // The rest goes with the array.
}
