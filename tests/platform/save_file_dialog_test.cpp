/*
 * Checks where a save name comes from when no dialog can be shown: an installed chooser comes
 * first, then the environment variable that the request names, and otherwise the result is empty.
 * A variable set to nothing counts as unset.
 */
#include "platform/save_file_dialog.h"

#include <cstdlib>

#include <gtest/gtest.h>

TEST(SaveFileDialog, WithoutADisplayOnlyAFileNamedBeforehandIsChosen) {
    const platform::SaveFileRequest request{"log file (*.log)", "*.log", "title", "log",
                                            "QURELLO_TEST_SAVE_FILE"};
    unsetenv("QURELLO_TEST_SAVE_FILE");
    EXPECT_EQ(platform::ChooseSaveFileName(request), "");
    setenv("QURELLO_TEST_SAVE_FILE", "", 1);
    EXPECT_EQ(platform::ChooseSaveFileName(request), "");
    // The environment holds UTF-8; the engine's paths are narrow (Shift-JIS).
    setenv("QURELLO_TEST_SAVE_FILE", "/tmp/\xE6\x97\xA5.log", 1);
    EXPECT_EQ(platform::ChooseSaveFileName(request), "/tmp/\x93\xFA.log");
    EXPECT_EQ(platform::PresetSaveFileName("QURELLO_TEST_SAVE_FILE"), "/tmp/\x93\xFA.log");
    // The variable still holds a path here, so this answer shows that the chooser takes
    // precedence.
    platform::SetSaveFileChooser(
        [](const platform::SaveFileRequest&, void*) { return std::string("chosen"); }, nullptr);
    EXPECT_EQ(platform::ChooseSaveFileName(request), "chosen");
    platform::SetSaveFileChooser(nullptr, nullptr);
    unsetenv("QURELLO_TEST_SAVE_FILE");
}
