/*
 * Checks that one result type carries either a numeric code packed by MakeErrorCode or a pointer
 * to a message, and that GetErrorMessage turns both into text.
 */
#include "foundation/core/error.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

TEST(ErrorResult, CodesHaveTheirTexts) {
    struct Case {
        std::intptr_t code;
        const char* text;
    } cases[] = {
        {-1, "未対応の機能を利用しようとしました。"},
        {0, "関数は成功しました。"},
        {1, "一般的なエラーが発生しました。"},
        {2, "処理が中断されました。"},
        {3, "不正なパラメータが指定されました。"},
        {4, "関数はタイムアウトしました。"},
        {5, "処理がペンディング状態です。"},
        {6, "処理は継続中です。"},
        {7, "未知のエラーコードです。"},
        {0xFFFF, "未知のエラーコードです。"},
    };
    for (const Case& c : cases) EXPECT_STREQ(GetErrorMessage(MakeErrorCode(c.code)), c.text) << c.code;
}

TEST(ErrorResult, MessageIsItsOwnText) {
    static const char kMessage[] = "設定ファイルが見つかりません。";
    // This compares addresses, not characters: the very pointer must come back, not a copy.
    EXPECT_EQ(GetErrorMessage(kMessage), kMessage);
    EXPECT_FALSE(IsErrorCode(kMessage));
    EXPECT_TRUE(IsErrorCode(MakeErrorCode(-1)));
}

// Raw bytes are checked because comparing two literals would still succeed if both were compiled
// in another encoding.
TEST(ErrorResult, MessagesAreShiftJisBytes) {
    // "一般的な..." begins with the Shift-JIS code of 一 (0x88EA).
    const std::string text = GetErrorMessage(MakeErrorCode(kErrorCodeGeneral));
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(text[0]), 0x88);
    EXPECT_EQ(static_cast<unsigned char>(text[1]), 0xEA);
}
