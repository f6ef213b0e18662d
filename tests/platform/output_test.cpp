#include <gtest/gtest.h>

#include "platform/message_box.h"
#include "tests/support/debug_capture.h"

#include "platform/debug_output.h"

TEST(DebugOutput, CaptureReceivesNarrowText) {
    DebugCapture capture;
    platform::DebugOutput("abc");
    platform::DebugOutput("漢");
    EXPECT_EQ(capture.Text(), "abc\x8A\xBF");
}

TEST(MessageBox, HeadlessGivesTheNegativeAnswer) {
    EXPECT_EQ(platform::ShowMessageBox("caption", "text", platform::kMessageBoxYesNo), platform::kIdNo);
    EXPECT_EQ(platform::ShowMessageBox("caption", "text", platform::kMessageBoxOk), platform::kIdOk);
    EXPECT_EQ(platform::ShowMessageBox("caption", "text", platform::kMessageBoxYesNoCancel),
              platform::kIdCancel);
    platform::SetMessageBoxResponder(
        [](const char*, const char*, int, void*) { return static_cast<int>(platform::kIdYes); }, nullptr);
    EXPECT_EQ(platform::ShowMessageBox("caption", "text", platform::kMessageBoxYesNo), platform::kIdYes);
    platform::SetMessageBoxResponder(nullptr, nullptr);
}
