// A script Window on the real window backend: its thread makes an SDL window, a child sprite shows
// in the presented frame, and closing destroys the window. Runs where a display exists (the suite
// starts a private Xvfb for it) and reports itself skipped elsewhere.
#include <gtest/gtest.h>

#include <cstdlib>

#include "graphics/gamewindow/game_window.h"
#include "platform/window.h"
#include "script/objects/visual/sprite/sprite_lock.h"
#include "script/objects/visual/window/qs_window.h"
#include "sprite/base/image_sprite.h"
#include "tests/sprite/window_picture.h"

namespace {

TEST(WindowOnSdl, OpensARealWindowShowsAChildAndCloses) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "no display";
    if (!platform::UseWindowBackend("sdl")) GTEST_SKIP() << "another window backend runs in this process";
    VQSWindow window;
    ASSERT_EQ(window.OpenDisplay("qurello script window", 0, 64, 48, 0, 0, 0), 0);
    const platform::WindowHandle handle = window.GetGameWindow()->GetHandle();
    ASSERT_TRUE(platform::IsWindow(handle));
    {
        VQSSpriteLockScope scope;
        auto* block = new VImageSprite;
        block->CreateImage(kImageFormatRGB, 8, 8, 32, 0);
        ImageFill(block->GetImage(), 0xFF00FF00u);
        block->SetPosition(20, 10);
        block->SetVisible(true);
        window.AddSprite(0, block);
    }
    window.GetGameWindow()->UpdateWindow();
    WindowPicture picture;
    ASSERT_TRUE(picture.Read(handle));
    ASSERT_EQ(picture.width, 64);
    ASSERT_EQ(picture.height, 48);
    EXPECT_EQ(picture.At(24, 14), 0x00FF00u);
    EXPECT_EQ(picture.At(2, 2), 0u);
    window.CloseDisplayWindow();
    EXPECT_FALSE(platform::IsWindow(handle));
}

}  // namespace
