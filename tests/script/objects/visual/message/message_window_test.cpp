// A MessageSprite in a script's headless Window: the script puts text out and the window's own
// ticks fade the characters in; the composed frame is checked by a few pixels, then by its hash.
#include <gtest/gtest.h>

#include <thread>

#include "graphics/gamewindow/game_window.h"
#include "platform/window.h"
#include "script/objects/visual/window/qs_window.h"
#include "tests/sprite/window_picture.h"
#include "tests/support/script_harness.h"

namespace {

constexpr std::int32_t kWidth = 64, kHeight = 32;
// The text colour FF8000 at full coverage, as the sprites' blending composes it over black.
constexpr std::uint32_t kText = 0xFE7F00;

constexpr char16_t kScript[] =
    uR"(
DeclareType MessageSprite
DeclareType Window

Structure WndSpriteCmd
  String strID
  String strFullID
  Integer nNotification
  Integer nParameter
EndStruct

Window screen

Function main(Array args)
  If screen.CreateDisplay("message", 0, 64, 32) != 0
    Return "the display opens"
  EndIf
  MessageSprite m
  If m.CreateMessage(64, 32) != 0
    Return "CreateMessage"
  EndIf
  m.SetDefaultMsgSpeed(10, 40)
  m.SetVisible(-1)
  screen.AddSprite(0, m)
  If m.OutputMessage("\\c;FF8000:AB") != 12
    Return "OutputMessage consumes the whole text"
  EndIf
  screen.EnableCommandQueue()
  ; The characters come on the window's ticks while the test looks at the frame; it ends the
  ; script with ID_DONE.
  WndSpriteCmd command
  If screen.GetCommand(command, -1) != 0 lor command.strID != "ID_DONE"
    Return "the command from outside"
  EndIf
  If m.IsMessagePending() != 0
    Return "every character has come"
  EndIf
  screen.CloseDisplay()
  Return 0
EndFunc
)";

// The main window's frame once it has stopped changing with text in it; false when that did not
// happen within 10 s.
bool AwaitSettledFrame(WindowPicture* picture) {
    std::uint64_t last = 0;
    int same = 0;
    for (int round = 0; round < 1000; ++round) {
        VQSWindow* window = VQSWindow::GetMainWindow();
        if (window != nullptr && window->GetGameWindow() != nullptr &&
            picture->Read(window->GetGameWindow()->GetHandle()) && picture->width == kWidth) {
            bool text = false;
            for (const std::uint32_t p : picture->pixels) text = text || (p & 0xFFFFFF) == kText;
            same = text && picture->Hash() == last ? same + 1 : 0;
            last = picture->Hash();
            if (same == 10) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(MessageWindow, TheWindowsTicksShowTheCharactersInItsFrame) {
    ASSERT_TRUE(platform::UseWindowBackend("headless"));
    InstallWindowLockSource();
    script_harness::RunResult run;
    std::thread script([&] { run = script_harness::RunSource(kScript); });
    WindowPicture picture;
    const bool settled = AwaitSettledFrame(&picture);
    if (settled) {
        // "AB" on the first line, the right way up: the apex of the A lit and the gap between its
        // legs dark; the bar of the B at full colour; nothing right of the B or below the line.
        EXPECT_NE(picture.At(3, 3), 0u);
        EXPECT_NE(picture.At(4, 3), 0u);
        EXPECT_EQ(picture.At(3, 12), 0u);
        EXPECT_EQ(picture.At(4, 12), 0u);
        EXPECT_NE(picture.At(0, 12), 0u);
        EXPECT_EQ(picture.At(10, 7), kText);
        EXPECT_EQ(picture.At(11, 7), kText);
        for (std::int32_t y = 0; y < kHeight; ++y)
            for (std::int32_t x = 0; x < kWidth; ++x)
                if (x >= 17 || y >= 13) {
                    EXPECT_EQ(picture.At(x, y), 0u) << x << ", " << y;
                }
        // Pinned once the pixels above were checked.
        EXPECT_EQ(picture.Hash(), 0xa117869df7850225u);
    }
    // The script ends either way: the command it waits for comes from here.
    for (int round = 0; round < 1000 && VQSWindow::GetMainWindow() == nullptr; ++round)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (VQSWindow* window = VQSWindow::GetMainWindow())
        window->GetWindowInterface()->QueueCommand(VWideString(u"ID_DONE"), 0, 0);
    script.join();
    EXPECT_TRUE(settled) << "the characters never showed";
    EXPECT_TRUE(run.IsInteger(0)) << run.error << run.Describe();
    EXPECT_EQ(VQSWindow::GetWindowCount(), 0);
}

}  // namespace
