// A script builds its scene in a headless Window (tests/scripts/window_scene.qs, run so that it
// waits for a command): the frame the window shows meanwhile is checked pixel by pixel and by hash,
// and the command that ends the script comes from outside through the main window.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "foundation/file/raw_file.h"
#include "graphics/gamewindow/game_window.h"
#include "platform/window.h"
#include "script/compiler/source_stream.h"
#include "script/objects/visual/window/qs_window.h"
#include "script/runtime/image/execution_image.h"
#include "tests/sprite/window_picture.h"
#include "tests/support/script_harness.h"

namespace {

namespace fs = std::filesystem;

fs::path ScenePath() {
    // This file lies in tests/script/objects/visual/window/; the programs in tests/scripts/.
    return fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path().parent_path() /
           "scripts" / "window_scene.qs";
}

// The main window's frame once the picture shows in it; false when it did not within 10 s.
bool AwaitScene(WindowPicture* picture) {
    for (int round = 0; round < 1000; ++round) {
        VQSWindow* window = VQSWindow::GetMainWindow();
        if (window != nullptr && window->GetGameWindow() != nullptr) {
            window->GetGameWindow()->UpdateWindow();
            if (picture->Read(window->GetGameWindow()->GetHandle()) && picture->width == 48 &&
                picture->At(10, 5) == 0xFF0000u) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(WindowScript, TheFrameOfAScriptsSceneShowsItsSprite) {
    ASSERT_TRUE(platform::UseWindowBackend("headless"));
    VRawFile file;
    ASSERT_EQ(file.Open(ScenePath().c_str(), kFileRead | kFileShareRead), 0);
    VQSSourceStream source;
    ASSERT_EQ(source.LoadFromFile(&file, nullptr), 0);
    file.Close();
    VQSExecutionImage image;
    ASSERT_EQ(script_harness::Compile(&image, &source, "window_scene.qs").error, "");

    script_harness::RunResult run;
    std::thread script([&] { run = script_harness::Run(&image, {u"wait"}); });
    WindowPicture picture;
    const bool shown = AwaitScene(&picture);
    if (shown) {
        // Red and white above, blue and green below, black elsewhere.
        const std::uint32_t expected[2][2] = {{0xFF0000u, 0xFFFFFFu}, {0x0000FFu, 0x00FF00u}};
        for (std::int32_t y = 0; y < picture.height; ++y) {
            for (std::int32_t x = 0; x < picture.width; ++x) {
                const bool inside = x >= 10 && x < 12 && y >= 5 && y < 7;
                EXPECT_EQ(picture.At(x, y), inside ? expected[y - 5][x - 10] : 0u) << x << "," << y;
            }
        }
        // Pinned once the pixels above were checked.
        EXPECT_EQ(picture.Hash(), 0x549dad9822d6c40fu);
    }
    // The script ends either way: the command it waits for comes from here.
    for (int round = 0; round < 1000 && VQSWindow::GetMainWindow() == nullptr; ++round)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (VQSWindow* window = VQSWindow::GetMainWindow())
        window->GetWindowInterface()->QueueCommand(VWideString(u"ID_DONE"), 0, 0);
    script.join();
    EXPECT_TRUE(shown) << "the scene never showed";
    EXPECT_TRUE(run.IsInteger(0)) << run.Describe();
    EXPECT_EQ(VQSWindow::GetWindowCount(), 0);
}

}  // namespace
