#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/headless.h"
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

// A box shown before any window (a start-up error) starts the window backend for itself, so that a
// desktop shows it in a window; here the headless backend records it. In a child process: the
// backend is chosen once per process.
TEST(MessageBox, ABoxBeforeAnyWindowGoesThroughTheWindowBackend) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("QURELLO_HEADLESS", "1", 1);
            platform::ShowMessageBox("caption", "start-up", platform::kMessageBoxOk);
            const std::vector<platform::headless::RecordedMessageBox> boxes =
                platform::headless::TakeMessageBoxes();
            std::exit(boxes.size() == 1 && boxes[0].text == "start-up" ? 0 : 1);
        },
        testing::ExitedWithCode(0), "start-up");
}
